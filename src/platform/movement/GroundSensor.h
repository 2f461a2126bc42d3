#pragma once
/// `GroundSensor`: the walker's ground sensing and the shape of its capsule.
///
/// The walker's body is `colliderHeight` tall from its feet (the object's origin). Its capsule
/// floats `stepHeight()` = `colliderHeight` × `stepHeightRatio` above the feet, so anything
/// lower than that passes under the capsule and the walker steps up onto it; a probe straight
/// down from the middle of the body finds the ground and tells the controller how far the feet
/// are above it. The probe ignores trigger colliders and the walker's own body.
///
/// The capsule on the same object is shaped from these fields when the sensor wakes and again
/// whenever one of them changes (checked at every probe); a radius set on the capsule directly
/// stays until `colliderThickness` changes.

#include "platform/engine.h"

namespace scramble {

class CapsuleCollider;
class Collider;
class Rigidbody;

class GroundSensor : public Component {
 public:
  // --- editor-set ---------------------------------------------------------------------------
  float colliderHeight = 2.0f;      ///< feet to top, local units
  float colliderThickness = 1.0f;   ///< capsule diameter
  Vector3 colliderOffset{0, 1, 0};  ///< middle of the full body, local
  /// Share of the height that the capsule floats above the feet: the highest step climbed
  /// without jumping. Kept within [0, 1 - thickness / height] so the capsule stays a capsule.
  float stepHeightRatio = 0.25f;

  /// The climbable step height in local units, from the current fields.
  float stepHeight() const;

  /// Probes for ground reaching `extend` below the feet. Reshapes the capsule first if a field
  /// changed. Called by the controller every fixed step.
  void Check(float extend);

  // --- the last probe -----------------------------------------------------------------------
  bool hasGround() const { return hasGround_; }
  /// Height of the feet above the ground point along the walker's up axis (negative: the
  /// ground is above the feet, as on a step up).
  float groundDistance() const { return groundDistance_; }
  const Vector3& groundPoint() const { return groundPoint_; }
  const Vector3& groundNormal() const { return groundNormal_; }
  Collider* groundCollider() const { return groundCollider_.get(); }

  /// Applies the fields to the capsule now.
  void RecalculateColliderDimensions();

  void Awake() override;

 private:
  bool Probe(const Vector3& origin, const Vector3& down, float length);

  Ref<CapsuleCollider> capsule_;
  Ref<Rigidbody> body_;
  float appliedHeight_ = -1, appliedThickness_ = -1, appliedRatio_ = -1;
  Vector3 appliedOffset_{0, 0, 0};

  bool hasGround_ = false;
  float groundDistance_ = 0;
  Vector3 groundPoint_{0, 0, 0};
  Vector3 groundNormal_{0, 1, 0};
  Ref<Collider> groundCollider_;
  float bestHeight_ = 0;
};

}  // namespace scramble
