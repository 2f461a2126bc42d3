#include "platform/physics/SphereCollider.h"

#include "platform/app.h"

#include <cmath>

namespace scramble {

void SphereCollider::SetRadius(float radius) {
  if (!std::isfinite(radius) || radius <= 0) {
    Debug::LogError("SphereCollider.SetRadius: the radius must be a finite value above 0; the old one was kept");
    return;
  }
  radius_ = radius;
  ShapeChanged();
}

ShapeDesc SphereCollider::DescribeShape() const {
  ShapeDesc d;
  d.kind = ShapeKind::Sphere;
  d.radius = radius_;
  return d;
}

}  // namespace scramble
