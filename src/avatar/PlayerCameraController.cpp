#include "avatar/PlayerCameraController.h"

namespace scramble {

void PlayerCameraController::Awake() {
  CameraController::Awake();
  cameraSpeed = overrideCamSpeed_Android;
}

}  // namespace scramble
