/*
 * Runs the click handlers only while the button is interactable, and reports whether it did.
 */
#include "platform/ui/Button.h"

namespace scramble {

bool Button::Click() {
  if (!IsInteractable()) return false;
  onClick.Invoke();
  return true;
}

}  // namespace scramble
