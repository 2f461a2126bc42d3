#pragma once
/// `FreeCamera`: a spectator's camera of its own, flown through a world without touching it.
/// W/S forward and back along the view, A/D sideways, E/Q straight up and down, the arrow
/// keys or the pointer turn it; Shift flies faster. It moves on
/// real time, so it flies while the match is paused.

#include "client/SceneRenderer.h"
#include "platform/math.h"

namespace scramble::client {

class FreeCamera {
 public:
  static constexpr float kMetresPerSecond = 8;
  static constexpr float kFastFactor = 4;
  static constexpr float kDegreesPerSecond = 90;
  static constexpr float kDegreesPerPixel = 0.2f;

  /// Starts where `from` is, looking the same way (its roll left out).
  void Place(const ViewPoint& from);
  /// A key went down (true) or up (false); GLFW key codes. Returns whether the camera uses it.
  bool Key(int glfwKey, bool down);
  /// The pointer moved by pixels (with the look button held).
  void Look(double dx, double dy);
  /// Flies for `seconds` with the keys held now.
  void Advance(double seconds);

  ViewPoint viewPoint() const;
  float yaw() const { return yaw_; }
  float pitch() const { return pitch_; }

 private:
  Vector3 position_{0, 0, 0};
  float yaw_ = 0, pitch_ = 0, fieldOfView_ = 60;
  bool forward_ = false, back_ = false, left_ = false, right_ = false, up_ = false, down_ = false;
  bool turnLeft_ = false, turnRight_ = false, turnUp_ = false, turnDown_ = false, fast_ = false;
};

}  // namespace scramble::client
