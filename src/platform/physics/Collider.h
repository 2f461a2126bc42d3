#pragma once
/// `Collider`: the base of the shapes that take part in physics.
///
/// A collider is part of the physics world while it is enabled and its object is active. It
/// belongs to the nearest enabled `Rigidbody` on its object or its parents; without one it is
/// static and follows its object's pose and scale at every physics step. Changes made by script
/// (trigger switch, centre, size, friction, enabling) take effect at the next physics step or
/// ray cast.

#include "platform/engine.h"

namespace scramble {

class PhysicsWorld;
class Rigidbody;

namespace detail {
struct ColliderProxy;
class ContactTracker;
}

enum class ShapeKind : std::uint8_t { Box, Sphere, Capsule, Cylinder };

/// The shape of a collider in its object's local axes, before the object's scale.
struct ShapeDesc {
  ShapeKind kind = ShapeKind::Box;
  Vector3 size{1, 1, 1};  ///< box: full extents
  float radius = 0.5f;    ///< sphere, capsule, cylinder
  float height = 1.0f;    ///< capsule (end to end, caps included), cylinder
  int direction = 1;      ///< capsule and cylinder axis: 0 = X, 1 = Y, 2 = Z
};

class Collider : public Component {
 public:
  ~Collider() override;

  /// A trigger reports overlaps (OnTriggerEnter/Exit) and pushes nothing. Ray casts hit
  /// triggers unless told otherwise.
  bool isTrigger() const { return isTrigger_; }
  void SetTrigger(bool trigger);

  /// Offset of the shape from the object's origin, in local units (scaled with the object).
  const Vector3& center() const { return center_; }
  void SetCenter(const Vector3& center);

  /// Surface friction (0 = ice) and bounciness (0 = none, 1 = full). A body with several
  /// colliders uses the values of its first solid one.
  float friction() const { return friction_; }
  void SetFriction(float friction);
  float bounciness() const { return bounciness_; }
  void SetBounciness(float bounciness);

  /// The body this collider belongs to as of the last physics update, or nullptr (static).
  Rigidbody* attachedRigidbody() const;

  /// The shape to build, in local units. Subclasses describe themselves here.
  virtual ShapeDesc DescribeShape() const = 0;

  void OnEnable() final;
  void OnDisable() final;

 protected:
  /// Subclasses call this after changing their dimensions.
  void ShapeChanged();

 private:
  friend class PhysicsWorld;
  friend class detail::ContactTracker;

  bool isTrigger_ = false;
  Vector3 center_{0, 0, 0};
  float friction_ = 0.6f;
  float bounciness_ = 0.0f;
  detail::ColliderProxy* proxy_ = nullptr;  // owned by the physics world while registered
};

}  // namespace scramble
