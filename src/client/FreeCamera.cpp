/*
 * Keeps a position with a yaw and pitch in degrees and turns them into a view point. Place takes
 * them from an existing view, and Look turns at once by pointer motion. Key only notes which keys
 * are held; Advance then turns first and moves along the new direction for the time given.
 */
#include "client/FreeCamera.h"

#include <GLFW/glfw3.h>

#include <algorithm>
#include <cmath>

namespace scramble::client {

namespace {
// Short of 90, so the view never becomes vertical and keeps a horizontal heading.
constexpr float kMostPitch = 89;
}

void FreeCamera::Place(const ViewPoint& from) {
  position_ = from.position;
  const Vector3 look = from.rotation * vec3::forward;
  yaw_ = glm::degrees(std::atan2(look.x, look.z));
  // Looking down is positive pitch: a look.y of -0.5 gives 30. The inner clamp stops rounding just
  // past 1 from making asin return NaN.
  pitch_ = std::clamp(glm::degrees(-std::asin(std::clamp(look.y, -1.0f, 1.0f))), -kMostPitch, kMostPitch);
  fieldOfView_ = from.fieldOfView;
}

bool FreeCamera::Key(int key, bool down) {
  switch (key) {
    case GLFW_KEY_W: forward_ = down; return true;
    case GLFW_KEY_S: back_ = down; return true;
    case GLFW_KEY_A: left_ = down; return true;
    case GLFW_KEY_D: right_ = down; return true;
    case GLFW_KEY_E: up_ = down; return true;
    case GLFW_KEY_Q: down_ = down; return true;
    case GLFW_KEY_LEFT: turnLeft_ = down; return true;
    case GLFW_KEY_RIGHT: turnRight_ = down; return true;
    case GLFW_KEY_UP: turnUp_ = down; return true;
    case GLFW_KEY_DOWN: turnDown_ = down; return true;
    case GLFW_KEY_LEFT_SHIFT:
    case GLFW_KEY_RIGHT_SHIFT: fast_ = down; return true;
    default: return false;
  }
}

void FreeCamera::Look(double dx, double dy) {
  yaw_ += static_cast<float>(dx) * kDegreesPerPixel;
  pitch_ = std::clamp(pitch_ + static_cast<float>(dy) * kDegreesPerPixel, -kMostPitch, kMostPitch);
}

void FreeCamera::Advance(double seconds) {
  const float dt = static_cast<float>(seconds);
  const float turn = kDegreesPerSecond * dt;
  yaw_ += (turnRight_ ? turn : 0) - (turnLeft_ ? turn : 0);
  pitch_ = std::clamp(pitch_ + (turnDown_ ? turn : 0) - (turnUp_ ? turn : 0), -kMostPitch, kMostPitch);
  const Quaternion rotation = Euler(pitch_, yaw_, 0);
  const Vector3 ahead = rotation * vec3::forward, side = rotation * vec3::right;
  Vector3 move = ahead * (static_cast<float>(forward_) - static_cast<float>(back_)) +
                 side * (static_cast<float>(right_) - static_cast<float>(left_)) +
                 vec3::up * (static_cast<float>(up_) - static_cast<float>(down_));
  // Keeps W and D together from flying about 1.41 times as fast; a zero vector is skipped because
  // normalizing it gives NaN.
  if (glm::length(move) > 0) move = glm::normalize(move);
  position_ += move * kMetresPerSecond * (fast_ ? kFastFactor : 1.0f) * dt;
}

ViewPoint FreeCamera::viewPoint() const { return ViewPoint{position_, Euler(pitch_, yaw_, 0), fieldOfView_}; }

}  // namespace scramble::client
