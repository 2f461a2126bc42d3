#pragma once
/// `SlideUp`: a conveyor slope. Slides the avatar inside its trigger volume along `dir` (in this
/// object's axes) at 9 × `speed` units per second, writing its position directly, and scrolls
/// the texture of the parent's surface at `speed` × `textureSpeed` per second to match.
///
/// The avatar slid is the last body with a movement controller that entered; any such body
/// leaving ends the slide.

#include "platform/engine.h"

namespace scramble {

class MeshRenderer;

class SlideUp : public Component {
 public:
  // --- editor-set ---------------------------------------------------------------------------
  bool moveTexture = true;        ///< scroll the texture of the parent's surface
  Vector3 dir{0, 0, 1};           ///< slide direction, local
  float speed = 1;                ///< slide speed factor
  float textureSpeed = 0.18f;     ///< texture scroll per unit of `speed`

  // --- state --------------------------------------------------------------------------------
  Ref<MeshRenderer> mr;           ///< the parent's renderer, found when created
  Ref<Object> inRange;            ///< the avatar being slid

  static constexpr float kSlideRate = 9;

  void Awake() override;
  void Update() override;
  void OnTriggerEnter(Collider& other) override;
  void OnTriggerExit(Collider& other) override;
};

}  // namespace scramble
