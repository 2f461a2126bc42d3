#pragma once
/// `SphereCollider`: a sphere of `radius` local units. A non-uniform object scale scales it by
/// its largest axis.

#include "platform/physics/Collider.h"

namespace scramble {

class SphereCollider : public Collider {
 public:
  float radius() const { return radius_; }
  void SetRadius(float radius);

  ShapeDesc DescribeShape() const override;

 private:
  float radius_ = 0.5f;
};

}  // namespace scramble
