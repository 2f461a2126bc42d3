#pragma once
/// `AxialCollider`: what the round shapes along one local axis share, a `radius`, a `height`
/// and the axis `direction` (0 = X, 1 = Y, 2 = Z). `CapsuleCollider` and `CylinderCollider`
/// are the two kinds. Radius and height must be finite and above 0; a value outside that, or an
/// axis other than 0 to 2, is logged and the old one kept.

#include "platform/physics/Collider.h"

namespace scramble {

class AxialCollider : public Collider {
 public:
  float radius() const { return radius_; }
  void SetRadius(float radius);
  float height() const { return height_; }
  void SetHeight(float height);
  int direction() const { return direction_; }
  void SetDirection(int axis);

  ShapeDesc DescribeShape() const override;

 protected:
  /// `typeName` names the collider in log lines.
  AxialCollider(ShapeKind kind, float height, const char* typeName)
      : kind_(kind), typeName_(typeName), height_(height) {}

 private:
  ShapeKind kind_;
  const char* typeName_;
  float radius_ = 0.5f;
  float height_;
  int direction_ = 1;
};

}  // namespace scramble
