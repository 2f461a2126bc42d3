#pragma once
/// `CapsuleCollider`: a capsule of `radius` and `height` (end to end, caps included) along the
/// local axis `direction` (0 = X, 1 = Y, 2 = Z). A height below twice the radius makes a sphere.
/// Defaults: radius 0.5, height 2, along Y.

#include "platform/physics/AxialCollider.h"

namespace scramble {

class CapsuleCollider : public AxialCollider {
 public:
  CapsuleCollider() : AxialCollider(ShapeKind::Capsule, 2.0f, "CapsuleCollider") {}
};

}  // namespace scramble
