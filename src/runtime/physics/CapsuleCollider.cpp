/*
 * Validates and stores a capsule's radius, height and axis, and describes them as a ShapeDesc when
 * the physics world builds the collider. An accepted value is followed by ShapeChanged; a refused
 * one is logged and leaves the built shape as it was.
 */
#include "platform/physics/CapsuleCollider.h"

#include "platform/app.h"

#include <cmath>

namespace scramble {

void CapsuleCollider::SetRadius(float radius) {
  // The finite test is needed besides the comparison: NaN <= 0 is false, so NaN would otherwise be
  // stored.
  if (!std::isfinite(radius) || radius <= 0) {
    Debug::LogError("CapsuleCollider.SetRadius: the radius must be a finite value above 0; the old one was kept");
    return;
  }
  radius_ = radius;
  ShapeChanged();
}

void CapsuleCollider::SetHeight(float height) {
  if (!std::isfinite(height) || height <= 0) {
    Debug::LogError("CapsuleCollider.SetHeight: the height must be a finite value above 0; the old one was kept");
    return;
  }
  height_ = height;
  ShapeChanged();
}

void CapsuleCollider::SetDirection(int axis) {
  if (axis < 0 || axis > 2) {
    Debug::LogError("CapsuleCollider.SetDirection: the axis must be 0 (X), 1 (Y) or 2 (Z); the old one was kept");
    return;
  }
  direction_ = axis;
  ShapeChanged();
}

ShapeDesc CapsuleCollider::DescribeShape() const {
  ShapeDesc d;
  d.kind = ShapeKind::Capsule;
  d.radius = radius_;
  d.height = height_;
  d.direction = direction_;
  return d;
}

}  // namespace scramble
