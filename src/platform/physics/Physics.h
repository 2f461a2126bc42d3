#pragma once
/// Queries and settings of the current world's physics.

#include "platform/engine.h"

#include <limits>

namespace scramble {

class Collider;
class Rigidbody;

/// Whether a query hits trigger colliders.
enum class QueryTriggers : std::uint8_t { Collide, Ignore };

/// The closest hit of a ray.
struct RaycastHit {
  Ref<Collider> collider;
  Ref<Rigidbody> rigidbody;  ///< the collider's body; empty for a static collider
  Ref<Object> object;        ///< the collider's own object
  Vector3 point{0, 0, 0};
  Vector3 normal{0, 1, 0};   ///< unit surface normal at the point
  float distance = 0;        ///< from the ray's origin
};

inline constexpr float kInfinity = std::numeric_limits<float>::infinity();

struct Physics {
  /// Casts a ray from `origin` along `direction` (normalised here) up to `maxDistance` and
  /// reports the closest collider hit. A collider that contains the origin is not hit. Triggers
  /// are hit unless `triggers` is Ignore. A zero or non-finite direction hits nothing.
  static bool Raycast(const Vector3& origin, const Vector3& direction, RaycastHit& hit,
                      float maxDistance = kInfinity, QueryTriggers triggers = QueryTriggers::Collide);
  static bool Raycast(const Vector3& origin, const Vector3& direction,
                      float maxDistance = kInfinity, QueryTriggers triggers = QueryTriggers::Collide);

  /// The world's gravity, units/s² (default (0, -9.81, 0)).
  static Vector3 gravity();
  static void SetGravity(const Vector3& gravity);
};

}  // namespace scramble
