#pragma once
/// `BoxCollider`: a box of `size` (full extents, local units) around the collider's centre.

#include "platform/physics/Collider.h"

namespace scramble {

class BoxCollider : public Collider {
 public:
  const Vector3& size() const { return size_; }
  /// Negative extents count as their absolute value.
  void SetSize(const Vector3& size);

  ShapeDesc DescribeShape() const override;

 private:
  Vector3 size_{1, 1, 1};
};

}  // namespace scramble
