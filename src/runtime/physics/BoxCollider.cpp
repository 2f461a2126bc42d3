/*
 * Checks and stores a box's size and describes it to the physics world.
 */
#include "platform/physics/BoxCollider.h"

#include "runtime/physics/CheckedSetting.h"

#include <cmath>

namespace scramble {

void BoxCollider::SetSize(const Vector3& size) {
  if (!detail::Acceptable(world(), size, "BoxCollider.SetSize", "the size")) return;
  // Negative extents are mirrored, not refused: (-2, 1, 3) is stored as (2, 1, 3).
  size_ = Vector3(std::fabs(size.x), std::fabs(size.y), std::fabs(size.z));
  ShapeChanged();
}

ShapeDesc BoxCollider::DescribeShape() const {
  ShapeDesc d;
  d.kind = ShapeKind::Box;
  d.size = size_;
  return d;
}

}  // namespace scramble
