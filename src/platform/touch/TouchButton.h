#pragma once
/// `TouchButton`: an on-screen button that stands for a key while it is pressed.
///
/// The UI calls Press when a pointer goes down on the button and Release when it comes up.
/// While the button is enabled and its object active, the key it is bound to reads as held;
/// a press and release between two frames reads as one tap. Hiding or disabling the button
/// lets go of its key.

#include "platform/engine.h"
#include "platform/keys.h"

namespace scramble {

class TouchButton : public Component {
 public:
  /// The key this button stands for (editor-set).
  KeyCode key = KeyCode::None;

  void Press();
  void Release();
  bool isPressed() const { return pressed_; }

  void OnEnable() final;
  void OnDisable() final;

 private:
  friend class TouchInput;
  bool pressed_ = false;
  bool pressedSinceSample_ = false;
};

}  // namespace scramble
