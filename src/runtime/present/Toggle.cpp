/*
 * Stores the new state before notifying, and only on a change; Click also requires
 * interactability.
 */
#include "platform/ui/Toggle.h"

namespace scramble {

void Toggle::SetIsOn(bool on) {
  if (isOn_ == on) return;
  isOn_ = on;
  onValueChanged.Invoke(on);
}

bool Toggle::Click() {
  if (!IsInteractable()) return false;
  SetIsOn(!isOn_);
  return true;
}

}  // namespace scramble
