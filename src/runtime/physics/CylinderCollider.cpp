/*
 * Validates and stores a cylinder's radius, height and axis, and hands them over as a ShapeDesc of
 * kind Cylinder. Accepted changes go through ShapeChanged, which defers the rebuild to the physics
 * world's next flush, so several setters in a row cost one rebuild.
 */
#include "platform/physics/CylinderCollider.h"

#include "platform/app.h"

#include <cmath>

namespace scramble {

void CylinderCollider::SetRadius(float radius) {
  if (!std::isfinite(radius) || radius <= 0) {
    Debug::LogError("CylinderCollider.SetRadius: the radius must be a finite value above 0; the old one was kept");
    return;
  }
  radius_ = radius;
  ShapeChanged();
}

void CylinderCollider::SetHeight(float height) {
  if (!std::isfinite(height) || height <= 0) {
    Debug::LogError("CylinderCollider.SetHeight: the height must be a finite value above 0; the old one was kept");
    return;
  }
  height_ = height;
  ShapeChanged();
}

void CylinderCollider::SetDirection(int axis) {
  // Refused before direction_ is written, so DescribeShape keeps reporting the earlier axis.
  if (axis < 0 || axis > 2) {
    Debug::LogError("CylinderCollider.SetDirection: the axis must be 0 (X), 1 (Y) or 2 (Z); the old one was kept");
    return;
  }
  direction_ = axis;
  ShapeChanged();
}

ShapeDesc CylinderCollider::DescribeShape() const {
  ShapeDesc d;
  d.kind = ShapeKind::Cylinder;
  d.radius = radius_;
  d.height = height_;
  d.direction = direction_;
  return d;
}

}  // namespace scramble
