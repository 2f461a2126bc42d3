/*
 * Decides whether a number or vector may be stored by a physics setter and logs an error when it
 * may not. SetChecked calls Acceptable and writes the field only on true, so a refusal leaves the
 * old value in place.
 */
#include "runtime/physics/CheckedSetting.h"

#include "platform/engine.h"

#include <cmath>
#include <cstdio>
#include <string>

namespace scramble::detail {

namespace {
void Refuse(World& world, std::string_view setter, std::string_view what, std::string_view rule) {
  world.log().Write(LogLevel::Error,
                    std::string(setter) + ": " + std::string(what) + " must be " + std::string(rule) +
                        "; the old one was kept",
                    world.frameCount());
}

// Words the limit for the log: kZeroOrMore gives "a finite value of 0 or more", kAboveZero gives
// "a finite value above 0".
std::string RuleFor(Lowest lowest) {
  if (lowest.value <= kAnyValue.value) return "a finite value";
  char number[32];
  std::snprintf(number, sizeof number, "%g", static_cast<double>(lowest.value));
  return std::string("a finite value ") + (lowest.inclusive ? "of " : "above ") + number +
         (lowest.inclusive ? " or more" : "");
}
}  // namespace

bool Acceptable(World& world, float value, Lowest lowest, std::string_view setter, std::string_view what) {
  // An infinite value fails even under kAnyValue, whose bound is only a number.
  const bool ok = std::isfinite(value) && (lowest.inclusive ? value >= lowest.value : value > lowest.value);
  if (!ok) Refuse(world, setter, what, RuleFor(lowest));
  return ok;
}

bool Acceptable(World& world, const Vector3& value, std::string_view setter, std::string_view what) {
  const bool ok = IsFinite(value);
  if (!ok) Refuse(world, setter, what, "finite");
  return ok;
}

}  // namespace scramble::detail
