/*
 * Turns the camera by adding look input, scaled by speed and frame time, to a stored pitch and
 * yaw. Awake takes the starting angles from the object, and SetRotationAngles limits and applies
 * each change.
 */
#include "platform/movement/CameraController.h"

#include "platform/touch.h"

#include <cmath>

namespace scramble {

float CameraController::GetHorizontalCameraInput() { return TouchControls::GetAxisRaw(horizontalLookAxis); }
float CameraController::GetVerticalCameraInput() { return TouchControls::GetAxisRaw(verticalLookAxis); }

void CameraController::Awake() {
  Vector3 e = object().eulerAngles();
  // Brings 350 degrees to -10, which the clamp would otherwise take for a steep downward angle.
  SetRotationAngles(e.x > 180 ? e.x - 360 : e.x, e.y);
}

void CameraController::SetRotationAngles(float pitch, float yaw) {
  if (!std::isfinite(pitch) || !std::isfinite(yaw)) return;
  pitch_ = Clamp(pitch, -upperVerticalLimit, lowerVerticalLimit);
  yaw_ = Repeat(yaw, 360.0f);
  object().SetRotation(Euler(pitch_, yaw_, 0));
}

void CameraController::Update() {
  float dt = world().deltaTime();
  float h = GetHorizontalCameraInput(), v = GetVerticalCameraInput();
  // A non-finite axis counts as 0 here; passed on, it would make SetRotationAngles reject the
  // other axis too.
  if (!std::isfinite(h)) h = 0;
  if (!std::isfinite(v)) v = 0;
  if (invertVertical) v = -v;
  // Looking up is a negative angle about the right axis.
  SetRotationAngles(pitch_ - v * cameraSpeed * dt, yaw_ + h * cameraSpeed * dt);
}

}  // namespace scramble
