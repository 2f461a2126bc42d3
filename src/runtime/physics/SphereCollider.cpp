/*
 * Stores a sphere's radius, calling ShapeChanged only when SetChecked returns true, and describes
 * the shape with the object's scale not yet applied.
 */
#include "platform/physics/SphereCollider.h"

#include "runtime/physics/CheckedSetting.h"

namespace scramble {

void SphereCollider::SetRadius(float radius) {
  if (detail::SetChecked(world(), radius_, radius, detail::kAboveZero, "SphereCollider.SetRadius", "the radius")) {
    ShapeChanged();
  }
}

ShapeDesc SphereCollider::DescribeShape() const {
  ShapeDesc d;
  d.kind = ShapeKind::Sphere;
  d.radius = radius_;
  return d;
}

}  // namespace scramble
