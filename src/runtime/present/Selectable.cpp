/*
 * Stores the flag before calling OnInteractableChanged, so an override reads the new value;
 * setting the same value again calls nothing.
 */
#include "platform/ui/Selectable.h"

namespace scramble {

void Selectable::SetInteractable(bool interactable) {
  if (interactable_ == interactable) return;
  interactable_ = interactable;
  OnInteractableChanged();
}

}  // namespace scramble
