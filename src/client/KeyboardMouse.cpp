/*
 * Gathers window events between polls and turns them into keys and axes once per Poll. The event
 * handlers only update stored state: which keys are down, which were pressed since the last poll,
 * and how far the mouse has moved for looking. Poll consumes the presses and the motion, while
 * held keys and the gamepad state persist until an event or call changes them.
 */
#include "client/KeyboardMouse.h"

#include "platform/prefs.h"

#include <GLFW/glfw3.h>

#include <algorithm>
#include <cmath>

namespace scramble::client {

KeyCode KeyFromGlfw(int k) {
  // The offset arithmetic relies on KeyCode listing its letters, digits and function keys
  // consecutively, in GLFW's order.
  if (k >= GLFW_KEY_A && k <= GLFW_KEY_Z) return static_cast<KeyCode>(static_cast<int>(KeyCode::A) + (k - GLFW_KEY_A));
  if (k >= GLFW_KEY_0 && k <= GLFW_KEY_9) return static_cast<KeyCode>(static_cast<int>(KeyCode::Alpha0) + (k - GLFW_KEY_0));
  if (k >= GLFW_KEY_F1 && k <= GLFW_KEY_F12) return static_cast<KeyCode>(static_cast<int>(KeyCode::F1) + (k - GLFW_KEY_F1));
  switch (k) {
    case GLFW_KEY_BACKSPACE: return KeyCode::Backspace;
    case GLFW_KEY_TAB: return KeyCode::Tab;
    case GLFW_KEY_ENTER:
    case GLFW_KEY_KP_ENTER: return KeyCode::Return;
    case GLFW_KEY_ESCAPE: return KeyCode::Escape;
    case GLFW_KEY_SPACE: return KeyCode::Space;
    case GLFW_KEY_DELETE: return KeyCode::Delete;
    case GLFW_KEY_UP: return KeyCode::UpArrow;
    case GLFW_KEY_DOWN: return KeyCode::DownArrow;
    case GLFW_KEY_LEFT: return KeyCode::LeftArrow;
    case GLFW_KEY_RIGHT: return KeyCode::RightArrow;
    case GLFW_KEY_LEFT_SHIFT: return KeyCode::LeftShift;
    case GLFW_KEY_RIGHT_SHIFT: return KeyCode::RightShift;
    case GLFW_KEY_LEFT_CONTROL: return KeyCode::LeftControl;
    case GLFW_KEY_RIGHT_CONTROL: return KeyCode::RightControl;
    case GLFW_KEY_LEFT_ALT: return KeyCode::LeftAlt;
    case GLFW_KEY_RIGHT_ALT: return KeyCode::RightAlt;
    default: return KeyCode::None;
  }
}

void KeyboardMouse::OnKey(int glfwKey, int action) {
  const KeyCode key = KeyFromGlfw(glfwKey);
  // The check must precede the indexing below, since unmapped keys come back as KeyCode::None.
  // Repeats are dropped because a held key is already known to be down.
  if (!IsTrackedKey(key) || action == GLFW_REPEAT) return;
  const auto i = static_cast<std::size_t>(key);
  held_[i] = action == GLFW_PRESS;
  // Remembered apart from the held state, so a press and release between two polls is not lost.
  if (action == GLFW_PRESS) pressedSincePoll_[i] = true;
}

void KeyboardMouse::OnMouseButton(int button, bool pressed) {
  if (button == GLFW_MOUSE_BUTTON_RIGHT) secondaryHeld_ = pressed;
  // Any button other than left and right counts as Mouse2.
  const KeyCode key = button == GLFW_MOUSE_BUTTON_LEFT ? KeyCode::Mouse0
                      : button == GLFW_MOUSE_BUTTON_RIGHT ? KeyCode::Mouse1
                                                          : KeyCode::Mouse2;
  const auto i = static_cast<std::size_t>(key);
  held_[i] = pressed;
  if (pressed) pressedSincePoll_[i] = true;
}

void KeyboardMouse::OnMouseMove(double x, double y) {
  // The first event only sets the reference position; measuring from the initial (0, 0) would make
  // the view jump.
  if (hasMouse_ && (lookLocked_ || secondaryHeld_)) {
    lookX_ += x - mouseX_;
    lookY_ += y - mouseY_;
  }
  mouseX_ = x;
  mouseY_ = y;
  hasMouse_ = true;
}

void KeyboardMouse::SetGamepad(const float* axes, const unsigned char* buttons) {
  // The caller's arrays must hold at least 6 axes and 15 buttons.
  std::copy(axes, axes + padAxes_.size(), padAxes_.begin());
  std::copy(buttons, buttons + padButtons_.size(), padButtons_.begin());
  hasPad_ = true;
}

void KeyboardMouse::Poll(InputFrame& frame) {
  const bool typing = typingFocused && typingFocused();
  const double lookX = lookX_, lookY = lookY_;
  // Cleared before the typing check, so motion made while typing does not turn the view
  // afterwards.
  lookX_ = lookY_ = 0;
  if (typing) {
    pressedSincePoll_.fill(false);
    return;
  }
  for (std::size_t i = 1; i < held_.size(); ++i) {
    const auto key = static_cast<KeyCode>(i);
    if (held_[i]) frame.Hold(key);
    else if (pressedSincePoll_[i]) frame.Tap(key);
  }
  pressedSincePoll_.fill(false);
  auto down = [&](KeyCode k) { return held_[static_cast<std::size_t>(k)]; };
  float horizontal = (down(KeyCode::D) || down(KeyCode::RightArrow) ? 1.0f : 0.0f) -
                     (down(KeyCode::A) || down(KeyCode::LeftArrow) ? 1.0f : 0.0f);
  float vertical = (down(KeyCode::W) || down(KeyCode::UpArrow) ? 1.0f : 0.0f) -
                   (down(KeyCode::S) || down(KeyCode::DownArrow) ? 1.0f : 0.0f);
  // The stored look sensitivity of the pause menu's slider, 2 unless changed.
  const float sensitivity = PlayerPrefs::GetFloat("SensX", 2.0f);
  // At the default sensitivity of 2, a move of 50 pixels gives 50 * 0.02 * 2 = 2.
  float lookH = static_cast<float>(lookX) * kPixelsToLook * sensitivity;
  // Window y grows downward, so the sign is flipped to make moving the mouse up positive.
  float lookV = static_cast<float>(-lookY) * kPixelsToLook * sensitivity;
  if (hasPad_) {
    // Values inside the dead zone become 0 and the rest pass unscaled: 0.1 gives 0, 0.2 stays 0.2.
    auto dead = [](float v) { return std::abs(v) < 0.15f ? 0.0f : v; };
    // The stick replaces the keys only when it is pushed further than they are, so a pressed
    // direction key, at 1, wins over a half-tilted stick.
    if (std::abs(dead(padAxes_[GLFW_GAMEPAD_AXIS_LEFT_X])) > std::abs(horizontal)) horizontal = dead(padAxes_[GLFW_GAMEPAD_AXIS_LEFT_X]);
    // GLFW reports a stick pushed up as negative, hence the minus here and in the look axis below.
    if (std::abs(dead(padAxes_[GLFW_GAMEPAD_AXIS_LEFT_Y])) > std::abs(vertical)) vertical = -dead(padAxes_[GLFW_GAMEPAD_AXIS_LEFT_Y]);
    // Added on each poll without regard to elapsed time: a full tilt at sensitivity 2 adds 1 per
    // poll.
    lookH += dead(padAxes_[GLFW_GAMEPAD_AXIS_RIGHT_X]) * sensitivity * 0.5f;
    lookV -= dead(padAxes_[GLFW_GAMEPAD_AXIS_RIGHT_Y]) * sensitivity * 0.5f;
    if (padButtons_[GLFW_GAMEPAD_BUTTON_A]) frame.Hold(KeyCode::Space);
    if (padButtons_[GLFW_GAMEPAD_BUTTON_START]) frame.Hold(KeyCode::Escape);
    if (padButtons_[GLFW_GAMEPAD_BUTTON_Y]) frame.Hold(KeyCode::T);
  }
  if (horizontal != 0) frame.SetAxis("Horizontal", horizontal);
  if (vertical != 0) frame.SetAxis("Vertical", vertical);
  if (lookH != 0) frame.SetAxis("Mouse X", lookH);
  if (lookV != 0) frame.SetAxis("Mouse Y", lookV);
}

}  // namespace scramble::client
