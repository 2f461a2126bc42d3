#pragma once
/// `PressHandler1`: fires `OnPress` when a pointer goes down on its widget, on the press rather
/// than on the release (a button held to act at once, such as a touch jump).

#include "platform/engine.h"
#include "platform/ui.h"

namespace scramble {

class PressHandler1 : public Component, public PointerDownHandler {
 public:
  /// The handlers bound in the editor.
  UiEvent<> OnPress;

  void OnPointerDown(const PointerEventData&) override { OnPress.Invoke(); }
};

}  // namespace scramble
