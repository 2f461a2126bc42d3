#pragma once
// Shape helpers shared by the physics world: collider shapes in world units, the Bullet shapes
// built from them, and exact ray and containment tests against the four primitives (Bullet's
// broadphase finds the candidates; these give exact points and normals).

#include "platform/physics.h"

#include <BulletCollision/CollisionShapes/btCollisionShape.h>

#include <memory>

namespace scramble::detail {

/// Smallest extent a shape is built with, in world units.
inline constexpr float kMinExtent = 1e-3f;

/// The shape with the object's scale applied: box extents per axis, sphere radius by the
/// largest axis, capsule and cylinder radius by the largest radial axis and height by their own.
ShapeDesc ScaledShape(const ShapeDesc& desc, const Vector3& lossyScale);

/// A Bullet shape for a scaled description.
std::unique_ptr<btCollisionShape> MakeShape(const ShapeDesc& scaled);

/// Whether a point in the shape's local frame lies strictly inside it.
bool ContainsPoint(const ShapeDesc& scaled, const Vector3& point);

/// The first crossing of a ray with the shape's surface, in the shape's local frame. `dir` is a
/// unit vector. A ray that starts inside the shape does not hit it.
bool RayShape(const ShapeDesc& scaled, const Vector3& origin, const Vector3& dir, float maxDistance,
              float& distance, Vector3& normal);

/// Half of the shape's smallest extent, for continuous collision thresholds.
float SmallestHalfExtent(const ShapeDesc& scaled);

}  // namespace scramble::detail
