/*
 * Keeps a list of named, typed parameters that game code declares once and then sets and reads by
 * name. The Add calls go through Declare, and the setters and getters look a parameter up by name
 * and type together. A failed lookup changes no parameter: it logs a warning through WarnMissing,
 * and getters fall back to zero or false. Parameters must therefore be declared before they are
 * used.
 */
#include "platform/animation.h"

#include "platform/app.h"
#include "platform/engine.h"

#include <algorithm>

namespace scramble {

std::string_view ParameterTypeName(AnimatorParameterType type) {
  switch (type) {
    case AnimatorParameterType::Float: return "float";
    case AnimatorParameterType::Bool: return "bool";
    case AnimatorParameterType::Trigger: return "trigger";
  }
  // Reached only by a value outside the enumerators. With no default case, compilers can warn when
  // a new type is left out of the switch.
  return "unknown";
}

void Animator::AddFloat(std::string name, float defaultValue) {
  Declare(std::move(name), AnimatorParameterType::Float, defaultValue, false);
}

void Animator::AddBool(std::string name, bool defaultValue) {
  Declare(std::move(name), AnimatorParameterType::Bool, 0, defaultValue);
}

void Animator::AddTrigger(std::string name) {
  Declare(std::move(name), AnimatorParameterType::Trigger, 0, false);
}

// Keeps names unique across all types, so a name that is already a float cannot also become a
// bool; the first declaration stays and the clash is logged.
void Animator::Declare(std::string name, AnimatorParameterType type, float f, bool b) {
  for (Parameter& p : parameters_) {
    if (p.name != name) continue;
    if (p.type != type) {
      Debug::LogError("Animator on \"" + this->name() + "\": parameter \"" + name +
                      "\" is already a " + std::string(ParameterTypeName(p.type)) +
                      "; it cannot also be a " + std::string(ParameterTypeName(type)));
      return;
    }
    // Declaring the same name and type again puts the value back to its default but leaves the
    // fired count as it was.
    p.floatValue = f;
    p.boolValue = b;
    return;
  }
  parameters_.push_back(Parameter{std::move(name), type, f, b, 0});
}

// A parameter of the same name but another type counts as absent.
bool Animator::HasParameter(std::string_view name, AnimatorParameterType type) const {
  return Find(name, type) != nullptr;
}

const Animator::Parameter* Animator::Find(std::string_view name, AnimatorParameterType type) const {
  for (const Parameter& p : parameters_) {
    if (p.name == name && p.type == type) return &p;
  }
  return nullptr;
}

Animator::Parameter* Animator::Find(std::string_view name, AnimatorParameterType type) {
  // Shares the const lookup. Casting const away is allowed because this overload runs only on a
  // non-const Animator.
  return const_cast<Parameter*>(std::as_const(*this).Find(name, type));
}

// The warned list holds names without types, so a name already reported as a missing float is not
// reported again as a missing bool.
void Animator::WarnMissing(std::string_view name, AnimatorParameterType type) const {
  // Callers such as the movement controller set parameters every frame: one line per name
  // says what is wrong without burying the rest of the log.
  if (std::find(warned_.begin(), warned_.end(), name) != warned_.end()) return;
  warned_.emplace_back(name);
  Debug::LogWarning("Animator on \"" + this->name() + "\" has no " +
                    std::string(ParameterTypeName(type)) + " parameter \"" + std::string(name) +
                    "\"; declare it with Add" +
                    (type == AnimatorParameterType::Float  ? "Float"
                     : type == AnimatorParameterType::Bool ? "Bool"
                                                           : "Trigger") +
                    " when building the model");
}

void Animator::SetFloat(std::string_view name, float value) {
  if (Parameter* p = Find(name, AnimatorParameterType::Float)) {
    p->floatValue = value;
  } else {
    WarnMissing(name, AnimatorParameterType::Float);
  }
}

float Animator::GetFloat(std::string_view name) const {
  if (const Parameter* p = Find(name, AnimatorParameterType::Float)) return p->floatValue;
  WarnMissing(name, AnimatorParameterType::Float);
  return 0;
}

void Animator::SetBool(std::string_view name, bool value) {
  if (Parameter* p = Find(name, AnimatorParameterType::Bool)) {
    p->boolValue = value;
  } else {
    WarnMissing(name, AnimatorParameterType::Bool);
  }
}

bool Animator::GetBool(std::string_view name) const {
  if (const Parameter* p = Find(name, AnimatorParameterType::Bool)) return p->boolValue;
  WarnMissing(name, AnimatorParameterType::Bool);
  return false;
}

// The flag stays raised until it is reset or redeclared, while the count goes up on every call:
// two calls in a row leave the flag true and the count 2 higher.
void Animator::SetTrigger(std::string_view name) {
  if (Parameter* p = Find(name, AnimatorParameterType::Trigger)) {
    p->boolValue = true;
    ++p->fired;
  } else {
    WarnMissing(name, AnimatorParameterType::Trigger);
  }
}

void Animator::ResetTrigger(std::string_view name) {
  if (Parameter* p = Find(name, AnimatorParameterType::Trigger)) {
    // Lowers the flag only; the fired count keeps its total.
    p->boolValue = false;
  } else {
    WarnMissing(name, AnimatorParameterType::Trigger);
  }
}

// Reading does not consume the trigger, so repeated calls give the same answer until it is reset.
bool Animator::GetTrigger(std::string_view name) const {
  if (const Parameter* p = Find(name, AnimatorParameterType::Trigger)) return p->boolValue;
  WarnMissing(name, AnimatorParameterType::Trigger);
  return false;
}

int Animator::TriggerCount(std::string_view name) const {
  if (const Parameter* p = Find(name, AnimatorParameterType::Trigger)) return p->fired;
  WarnMissing(name, AnimatorParameterType::Trigger);
  return 0;
}

}  // namespace scramble
