#include "platform/physics/BoxCollider.h"

#include "platform/app.h"

#include <cmath>

namespace scramble {

void BoxCollider::SetSize(const Vector3& size) {
  if (!(std::isfinite(size.x) && std::isfinite(size.y) && std::isfinite(size.z))) {
    Debug::LogError("BoxCollider.SetSize: the size must be finite; the old one was kept");
    return;
  }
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
