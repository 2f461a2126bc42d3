#include "platform/touch/TouchButton.h"

#include "runtime/input/TouchInput.h"

namespace scramble {

void TouchButton::Press() {
  pressed_ = true;
  pressedSinceSample_ = true;
}

void TouchButton::Release() { pressed_ = false; }

void TouchButton::OnEnable() { TouchInput::Of(world()).AddButton(*this); }

void TouchButton::OnDisable() {
  // A hidden button cannot be held: its pointer is gone with it.
  pressed_ = false;
  pressedSinceSample_ = false;
  if (auto* input = world().FindService<TouchInput>()) input->RemoveButton(*this);
}

}  // namespace scramble
