#pragma once
/// `CylinderCollider`: a flat-ended cylinder of `radius` and `height` along the local axis
/// `direction` (0 = X, 1 = Y, 2 = Z); the shape of hex plates and round pads.

#include "platform/physics/Collider.h"

namespace scramble {

class CylinderCollider : public Collider {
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
  float height_ = 1.0f;
  int direction_ = 1;
};

}  // namespace scramble
