#pragma once
/// `PlayerCameraController`: the movement package's camera controller on the avatar's camera
/// rig, with a rotation speed per platform and the player's look sensitivity.
///
/// When created it replaces `cameraSpeed` with `overrideCamSpeed_Android`, the speed for phones;
/// `overrideCamSpeed_WebGL` is carried for browser builds and not read here. The look input is
/// scaled by the sensitivity the pause menu stores in "SensX", relative to its default of 2 (so
/// 4 turns twice as fast); a change in the menu applies from the next frame. Everything else
/// about the look control is the package's.

#include "platform/movement.h"

namespace scramble {

class PlayerCameraController : public CameraController {
 public:
  /// Editor-set: degrees per second at full look input on phones.
  float overrideCamSpeed_Android = 250;
  /// Editor-set: the same for browser builds.
  float overrideCamSpeed_WebGL = 250;

  static constexpr const char* kSensitivityKey = "SensX";
  static constexpr float kDefaultSensitivity = 2;
  /// Stored values are kept within these bounds (a damaged store cannot spin the camera).
  static constexpr float kMinSensitivity = 0.05f;
  static constexpr float kMaxSensitivity = 20;

  /// The stored sensitivity relative to the default (1 at the default).
  static float SensitivityScale();

  void Awake() override;
  float GetHorizontalCameraInput() override;
  float GetVerticalCameraInput() override;
};

}  // namespace scramble
