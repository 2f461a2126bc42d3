#pragma once
/// `Camera`: a point of view the windowed client draws the scene from.
///
/// A camera draws while it is enabled and its object is active. Several cameras may draw at
/// once; they are drawn in increasing `depth`, so the one with the highest depth ends on top
/// (equal depths: hierarchy order). Headless worlds keep the state only.

#include "platform/engine/Component.h"
#include "platform/math.h"

#include <vector>

namespace scramble {

class Camera : public Component {
 public:
  float fieldOfView = 60;      ///< vertical, degrees
  float nearClipPlane = 0.3f;  ///< metres
  float farClipPlane = 1000;
  float depth = 0;             ///< draw order: higher draws later, on top
  Color backgroundColor{0.19f, 0.30f, 0.47f, 1};  ///< what shows where the sky is off

  /// Whether the camera draws: enabled, object active in the hierarchy, not destroyed.
  bool isDrawing() const { return isActiveAndEnabled(); }

  /// The drawing camera on an object tagged "MainCamera" with the highest depth, or nullptr.
  static Camera* main();
  /// Every drawing camera of the current world's loaded scenes, in draw order.
  static std::vector<Camera*> allCameras();
};

}  // namespace scramble
