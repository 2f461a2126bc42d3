#pragma once
/// `PlayerCameraController`: the movement package's camera controller on the avatar's camera
/// rig, with a rotation speed per platform.
///
/// When created it replaces `cameraSpeed` with `overrideCamSpeed_Android`, the speed for phones;
/// `overrideCamSpeed_WebGL` is carried for browser builds and not read here. Everything else
/// about the look control is the package's.

#include "platform/movement.h"

namespace scramble {

class PlayerCameraController : public CameraController {
 public:
  /// Editor-set: degrees per second at full look input on phones.
  float overrideCamSpeed_Android = 250;
  /// Editor-set: the same for browser builds.
  float overrideCamSpeed_WebGL = 250;

  void Awake() override;
};

}  // namespace scramble
