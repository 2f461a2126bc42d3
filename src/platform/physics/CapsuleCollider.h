#pragma once
/// `CapsuleCollider`: a capsule of `radius` and `height` (end to end, caps included) along the
/// local axis `direction` (0 = X, 1 = Y, 2 = Z). A height below twice the radius makes a sphere.

#include "platform/physics/Collider.h"

namespace scramble {

class CapsuleCollider : public Collider {
 public:
  float radius() const { return radius_; }
  void SetRadius(float radius);
  float height() const { return height_; }
  void SetHeight(float height);
  int direction() const { return direction_; }
  void SetDirection(int axis);

  ShapeDesc DescribeShape() const override;

 private:
  float radius_ = 0.5f;
  float height_ = 2.0f;
  int direction_ = 1;
};

}  // namespace scramble
