#pragma once
/// `Button`: runs its click handlers when the player clicks it while it is interactable.

#include "platform/ui/EventSystem.h"
#include "platform/ui/Selectable.h"
#include "platform/ui/UiEvent.h"

namespace scramble {

class Button : public Selectable, public PointerClickHandler {
 public:
  UiEvent<> onClick;

  /// The player clicks: runs `onClick` if the button is interactable. Returns whether it ran.
  bool Click();

  void OnPointerClick(const PointerEventData&) override { Click(); }
};

}  // namespace scramble
