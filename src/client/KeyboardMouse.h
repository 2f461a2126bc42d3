#pragma once
/// `KeyboardMouse`: the window's keyboard, mouse and gamepad as an input source of the player's
/// world.
///
/// Keys keep their names (WASD and the arrows also drive the "Horizontal" and "Vertical" axes,
/// space jumps); the mouse moves the "Mouse X" and "Mouse Y" look axes while the cursor is
/// locked or the secondary button is held, scaled by the stored look sensitivity ("SensX").
/// A gamepad, when one is connected, adds its sticks to the same axes and its buttons to keys.
/// While a text control has the keyboard, the game's own keys stay quiet.
///
/// Key events arrive with GLFW's key codes (`OnKey`), so a test can drive the source as the
/// window does.

#include "platform/touch.h"

#include <array>
#include <functional>

namespace scramble::client {

/// The game's key for a GLFW key code, or KeyCode::None.
KeyCode KeyFromGlfw(int glfwKey);

class KeyboardMouse : public InputSource {
 public:
  /// GLFW_PRESS, GLFW_RELEASE or GLFW_REPEAT.
  void OnKey(int glfwKey, int action);
  void OnMouseButton(int button, bool pressed);
  void OnMouseMove(double x, double y);
  /// A gamepad's state for the next poll (GLFW's gamepad axes and buttons), or none.
  void SetGamepad(const float* axes, const unsigned char* buttons);
  void ClearGamepad() { hasPad_ = false; }

  /// Whether the mouse drives the look axes without a button (the cursor is locked).
  void SetLookLocked(bool locked) { lookLocked_ = locked; }
  /// Degrees of look per pixel of mouse motion at sensitivity 1.
  static constexpr float kPixelsToLook = 0.02f;
  /// Whether typing goes to a text control this frame; set by the window each frame.
  std::function<bool()> typingFocused;

  void Poll(InputFrame& frame) override;

 private:
  std::array<bool, kMaxKeyCodes> held_{};
  std::array<bool, kMaxKeyCodes> pressedSincePoll_{};
  double mouseX_ = 0, mouseY_ = 0;
  bool hasMouse_ = false;
  double lookX_ = 0, lookY_ = 0;
  bool secondaryHeld_ = false;
  bool lookLocked_ = false;
  bool hasPad_ = false;
  std::array<float, 6> padAxes_{};
  std::array<unsigned char, 15> padButtons_{};
};

}  // namespace scramble::client
