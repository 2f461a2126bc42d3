/*
 * Keeps the radius, height and axis of a collider whose kind comes from kind_, and describes them
 * to the physics world as a ShapeDesc. The setters store a value only after checking it, then call
 * ShapeChanged, so a registered collider is marked dirty and rebuilt at the next flush.
 */
#include "platform/physics/AxialCollider.h"

#include "runtime/physics/CheckedSetting.h"

#include <string>

namespace scramble {

void AxialCollider::SetRadius(float radius) {
  if (detail::SetChecked(world(), radius_, radius, detail::kAboveZero, std::string(typeName_) + ".SetRadius",
                         "the radius")) {
    ShapeChanged();
  }
}

void AxialCollider::SetHeight(float height) {
  if (detail::SetChecked(world(), height_, height, detail::kAboveZero, std::string(typeName_) + ".SetHeight",
                         "the height")) {
    ShapeChanged();
  }
}

void AxialCollider::SetDirection(int axis) {
  if (axis < 0 || axis > 2) {
    // Logged under typeName_, so the message names the concrete collider type rather than this
    // shared one.
    world().log().Write(LogLevel::Error,
                        std::string(typeName_) +
                            ".SetDirection: the axis must be 0 (X), 1 (Y) or 2 (Z); the old one was kept",
                        world().frameCount());
    return;
  }
  direction_ = axis;
  ShapeChanged();
}

ShapeDesc AxialCollider::DescribeShape() const {
  ShapeDesc d;
  d.kind = kind_;
  d.radius = radius_;
  d.height = height_;
  d.direction = direction_;
  return d;
}

}  // namespace scramble
