/*
 * Filters the touch controls through the input switch and chat state, and records when input was
 * last seen. Update compares that time with the idle limit.
 */
#include "avatar/PlayerInput.h"

#include "chat/RoomChat.h"
#include "match/InGameUI.h"
#include "platform/app.h"
#include "platform/touch.h"

namespace scramble {

// Lies in the future at first: created at 5, it holds 15, so with a limit of 30 the player leaves
// after 45.
void PlayerInput::Awake() { lastTimeTouched = Time::time() + kGraceAfterCreation; }

bool PlayerInput::Blocked() const { return !useInput || chat::AnyChatTyping(); }

float PlayerInput::ReadAxis(const std::string& axis) {
  if (Blocked()) return 0;
  const float raw = TouchControls::GetAxisRaw(axis);
  if (raw != 0) lastTimeTouched = Time::time();
  return useRawInput ? raw : TouchControls::GetAxis(axis);
}

float PlayerInput::GetHorizontalMovementInput() { return ReadAxis(horizontalAxis); }

float PlayerInput::GetVerticalMovementInput() { return ReadAxis(verticalAxis); }

bool PlayerInput::IsJumpKeyPressed() {
  if (Blocked()) return false;
  const bool held = TouchControls::GetKey(jumpKey);
  if (held) lastTimeTouched = Time::time();
  return held;
}

void PlayerInput::Update() {
  if (leaving || Time::time() - lastTimeTouched <= inactiveTimeToLeave) return;
  // Set before the HUD call, so later frames return early.
  leaving = true;
  if (InGameUI* hud = InGameUI::instance.get().get()) hud->MainMenu();
}

}  // namespace scramble
