#pragma once
/// What `OnCollisionEnter` receives: the other collider of the pair and the contacts.

#include "platform/engine.h"

#include <vector>

namespace scramble {

class Collider;
class Rigidbody;

/// One point where the two colliders touch.
struct ContactPoint {
  Vector3 point{0, 0, 0};   ///< world space, midway between the two surfaces
  Vector3 normal{0, 1, 0};  ///< unit, pointing from the other collider towards this one
  float separation = 0;     ///< distance between the surfaces; negative when they overlap
  Ref<Collider> thisCollider;
  Ref<Collider> otherCollider;
};

struct Collision {
  Ref<Collider> collider;    ///< the other collider
  Ref<Rigidbody> rigidbody;  ///< the other collider's body; empty for a static collider
  Ref<Object> object;        ///< the other body's object, else the other collider's object
  /// Velocity of the other side relative to this one at the moment of contact.
  Vector3 relativeVelocity{0, 0, 0};
  std::vector<ContactPoint> contacts;  ///< at least one
};

}  // namespace scramble
