/*
 * Scales the package's look input by the stored sensitivity, which is read again on each input
 * query.
 */
#include "avatar/PlayerCameraController.h"

#include "platform/prefs.h"

#include <algorithm>
#include <cmath>

namespace scramble {

float PlayerCameraController::SensitivityScale() {
  float stored = PlayerPrefs::GetFloat(kSensitivityKey, kDefaultSensitivity);
  // Clamping would let NaN through, so non-finite values fall back to the default first.
  if (!std::isfinite(stored)) stored = kDefaultSensitivity;
  // A stored 4 gives 2, and 100 is clamped to 20 and gives 10.
  return std::clamp(stored, kMinSensitivity, kMaxSensitivity) / kDefaultSensitivity;
}

void PlayerCameraController::Awake() {
  CameraController::Awake();
  cameraSpeed = overrideCamSpeed_Android;
}

float PlayerCameraController::GetHorizontalCameraInput() {
  return CameraController::GetHorizontalCameraInput() * SensitivityScale();
}

float PlayerCameraController::GetVerticalCameraInput() {
  return CameraController::GetVerticalCameraInput() * SensitivityScale();
}

}  // namespace scramble
