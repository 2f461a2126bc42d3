/*
 * Handles what a component keeps going beyond a single call: its enabled state, its coroutines and
 * its scheduled calls by name. Enabling and disabling pass to WorldImpl, which fires the hooks and
 * keeps the live list. Coroutines sit in routines_ and share their state with the handles given
 * out. Scheduled calls sit in the world's lists and are matched to their component through a Ref.
 */
#include "runtime/World.h"

#include <cxxabi.h>

#include <cstdlib>
#include <typeinfo>

namespace scramble {

void detail::LifeToken::Release() {
  // The token frees itself, so it must come from new and not be touched after its last release.
  if (--refs == 0) delete this;
}

std::string TypeName(const Component& c) {
  const char* mangled = typeid(c).name();
  int status = 0;
  char* demangled = abi::__cxa_demangle(mangled, nullptr, nullptr, &status);
  std::string out = status == 0 && demangled ? demangled : mangled;
  // The demangled buffer comes from malloc and is already copied into out; free accepts null.
  std::free(demangled);
  // Strips the prefix only at the start: "scramble::Door" becomes "Door".
  if (out.rfind("scramble::", 0) == 0) out.erase(0, 10);
  return out;
}

Component::~Component() {
  for (auto& r : routines_) detail::CancelRoutine(r.get());
  routines_.clear();
  // OnDisable is not called here, as the derived part is already destroyed.
  if (live_ && object_) object_->world().impl().RemoveLive(*this);
}


void Component::SetEnabled(bool enabled) {
  if (enabled_ == enabled) return;
  // Must be set before Activate, which reads it.
  enabled_ = enabled;
  WorldImpl& w = world().impl();
  if (enabled) {
    w.Activate(*this);
  } else {
    // Passing false lets coroutines run on while the component is merely disabled.
    w.Deactivate(*this, false);
  }
}

Coroutine Component::StartCoroutine(Routine routine) {
  detail::RoutinePtr state = routine.Release();
  if (!state) return {};
  if (!object_->activeInHierarchy() || destroying_ || gone_) {
    world().impl().Error("StartCoroutine on " + TypeName(*this) + " of \"" + object_->name() +
                         "\": the object is inactive or destroyed, so the routine was not started");
    detail::CancelRoutine(state.get());
    return {};
  }
  state->owner = this;
  state->world = &world();
  // Finished routines are dropped only once 16 entries have piled up.
  if (routines_.size() >= 16) {
    std::erase_if(routines_, [](const detail::RoutinePtr& r) { return r->done || r->cancelled; });
  }
  routines_.push_back(state);
  // Runs the routine at once, so owner, world and the list entry must be in place: its body may
  // already call StopAllCoroutines.
  detail::ResumeRoutine(state.get());
  return Coroutine(std::move(state));
}

void Component::StopCoroutine(const Coroutine& routine) {
  if (detail::RoutineState* s = routine.state()) {
    if (s->owner == this) detail::CancelRoutine(s);
  }
}

void Component::StopAllCoroutines() {
  // Emptying the member first keeps the loop valid if cancelling changes routines_.
  auto routines = std::move(routines_);
  routines_.clear();
  for (auto& r : routines) detail::CancelRoutine(r.get());
}

// --- scheduled calls ------------------------------------------------------------------------

namespace {
const MethodTable::Entry* FindInvokable(Component& c, std::string_view name, WorldImpl& w,
                                        std::string_view what) {
  const MethodTable* table = c.Methods();
  const MethodTable::Entry* entry = table ? table->Find(name, MethodKind::Invokable) : nullptr;
  if (!entry) {
    w.Error(std::string(what) + "(\"" + std::string(name) + "\"): " + TypeName(c) +
            " has no invokable method of that name; add it to its method table");
    return nullptr;
  }
  if (!entry->params.empty()) {
    w.Error(std::string(what) + "(\"" + std::string(name) + "\"): " + TypeName(c) + "." +
            MethodTable::Signature(*entry) + " takes arguments; scheduled calls take none");
    return nullptr;
  }
  return entry;
}
}  // namespace

void Component::Invoke(std::string_view name, float delay) {
  // A rate of 0 marks a single call.
  InvokeRepeating(name, delay, 0);
}

void Component::InvokeRepeating(std::string_view name, float delay, float rate) {
  WorldImpl& w = world().impl();
  if (gone_) return;
  const MethodTable::Entry* entry =
      FindInvokable(*this, name, w, rate > 0 ? "InvokeRepeating" : "Invoke");
  if (!entry) return;
  auto record = std::make_shared<InvokeRecord>(
      InvokeRecord{Ref<Component>(this), std::string(name), entry, rate});
  // A negative delay counts as 0. The queue and invokes share one record, so both see its
  // cancelled flag.
  w.invokeQueue.push(InvokeEntry{w.time + std::max(0.0f, delay), w.seq++, record});
  w.invokes.push_back(std::move(record));
}

void Component::CancelInvoke() { world().impl().CancelInvokes(*this, {}, true); }
void Component::CancelInvoke(std::string_view name) { world().impl().CancelInvokes(*this, name, false); }

bool Component::IsInvoking() const {
  for (auto& r : world().impl().invokes) {
    if (!r->cancelled && r->target.get() == this) return true;
  }
  return false;
}

bool Component::IsInvoking(std::string_view name) const {
  for (auto& r : world().impl().invokes) {
    if (!r->cancelled && r->target.get() == this && r->name == name) return true;
  }
  return false;
}

}  // namespace scramble
