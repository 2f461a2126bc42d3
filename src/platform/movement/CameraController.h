#pragma once
/// `CameraController`: turns a camera rig from the player's look input.
///
/// Sits on the rig object. Every frame (Update) it adds look input × `cameraSpeed` × frame time
/// to the rig's yaw (about the world up axis) and pitch (about its right axis), keeps the pitch
/// within the limits, and sets the rig's world rotation. The walker controller steers relative
/// to the rig's yaw when the rig is its `cameraTransform`.
///
/// Subclasses may override the input queries, and may change `cameraSpeed` in their own Awake
/// after calling this class's Awake.

#include "platform/engine.h"

#include <string>

namespace scramble {

class CameraController : public Component {
 public:
  // --- editor-set ---------------------------------------------------------------------------
  /// Degrees per second at full look input.
  float cameraSpeed = 250.0f;
  /// How far the rig may look up and down from level, degrees.
  float upperVerticalLimit = 60.0f;
  float lowerVerticalLimit = 60.0f;
  std::string horizontalLookAxis = "Mouse X";
  std::string verticalLookAxis = "Mouse Y";
  bool invertVertical = false;

  /// Look input, usually -1..1: positive turns right and looks up.
  virtual float GetHorizontalCameraInput();
  virtual float GetVerticalCameraInput();

  float yaw() const { return yaw_; }      ///< degrees, about world up
  float pitch() const { return pitch_; }  ///< degrees, positive looks down (as Euler X)
  /// Sets the angles (pitch clamped to the limits) and the rig's rotation.
  void SetRotationAngles(float pitch, float yaw);

  void Awake() override;
  void Update() override;

 private:
  float yaw_ = 0, pitch_ = 0;
};

}  // namespace scramble
