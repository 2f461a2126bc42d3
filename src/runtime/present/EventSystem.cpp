#include "platform/ui/EventSystem.h"

#include "platform/engine.h"
#include "platform/ui/InputField.h"
#include "runtime/present/UiState.h"

#include <vector>

namespace scramble {

namespace {

// The nearest object from `target` up that has live handlers gets the event, on each of them;
// handlers are collected before any runs, since a handler may hide or destroy its object.
template <class Handler, class Deliver>
bool Dispatch(Object& target, Deliver deliver) {
  if (!target.activeInHierarchy()) return false;
  for (Object* o = &target; o; o = o->parent()) {
    std::vector<Ref<Component>> receivers;
    for (std::size_t i = 0; i < o->componentCount(); ++i) {
      Component* c = o->GetComponentAt(i);
      if (c->isActiveAndEnabled() && dynamic_cast<Handler*>(c)) receivers.emplace_back(c);
    }
    if (receivers.empty()) continue;
    for (const Ref<Component>& r : receivers) {
      if (Component* c = r.get(); c && c->isActiveAndEnabled()) deliver(*dynamic_cast<Handler*>(c));
    }
    return true;
  }
  return false;
}

}  // namespace

bool EventSystem::PointerDown(Object& target, const PointerEventData& event) {
  return Dispatch<PointerDownHandler>(
      target, [&](PointerDownHandler& h) { h.OnPointerDown(event); });
}

bool EventSystem::PointerClick(Object& target, const PointerEventData& event) {
  return Dispatch<PointerClickHandler>(
      target, [&](PointerClickHandler& h) { h.OnPointerClick(event); });
}

InputField* EventSystem::focusedInputField() {
  const UiState* ui = World::Current().FindService<UiState>();
  return ui ? ui->focusedField.get() : nullptr;
}

}  // namespace scramble
