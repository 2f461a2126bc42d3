#pragma once
/// `Selectable`: the base of widgets the player can operate (buttons, toggles, sliders,
/// drop-downs, input fields).
///
/// Each widget has programmatic setters, which always apply, and player actions (`Click`,
/// `Slide`, `Choose`, `Type`...), which the windowed client and tests call on the player's
/// behalf and which apply only while the widget `IsInteractable()`.

#include "platform/engine/Component.h"

namespace scramble {

class Selectable : public Component {
 public:
  bool interactable() const { return interactable_; }
  void SetInteractable(bool interactable);
  /// Interactable, enabled and on an active object: the player can operate it.
  bool IsInteractable() const { return interactable_ && isActiveAndEnabled(); }

 protected:
  /// Called when the interactable flag changes.
  virtual void OnInteractableChanged() {}

 private:
  bool interactable_ = true;
};

}  // namespace scramble
