/*
 * Answers a walker's movement and jump queries from the touch controls; useRawInput picks
 * GetAxisRaw or GetAxis anew at every call.
 */
#include "platform/movement/WalkerInput.h"

#include "platform/touch.h"

namespace scramble {

float WalkerInput::GetHorizontalMovementInput() {
  return useRawInput ? TouchControls::GetAxisRaw(horizontalAxis) : TouchControls::GetAxis(horizontalAxis);
}

float WalkerInput::GetVerticalMovementInput() {
  return useRawInput ? TouchControls::GetAxisRaw(verticalAxis) : TouchControls::GetAxis(verticalAxis);
}

// Reports the key as held; WalkerController::ReadJump finds the start of a press itself.
bool WalkerInput::IsJumpKeyPressed() { return TouchControls::GetKey(jumpKey); }

}  // namespace scramble
