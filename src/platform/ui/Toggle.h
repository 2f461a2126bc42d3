#pragma once
/// `Toggle`: an on/off switch; `onValueChanged` runs with the new state whenever it changes.

#include "platform/ui/EventSystem.h"
#include "platform/ui/Selectable.h"
#include "platform/ui/UiEvent.h"

namespace scramble {

class Toggle : public Selectable, public PointerClickHandler {
 public:
  UiEvent<bool> onValueChanged;

  bool isOn() const { return isOn_; }
  /// Sets the state; runs `onValueChanged` if it changed.
  void SetIsOn(bool on);
  void SetIsOnWithoutNotify(bool on) { isOn_ = on; }

  /// The player clicks: flips the state if the toggle is interactable. Returns whether it did.
  bool Click();

  void OnPointerClick(const PointerEventData&) override { Click(); }

 private:
  bool isOn_ = false;
};

}  // namespace scramble
