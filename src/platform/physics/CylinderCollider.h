#pragma once
/// `CylinderCollider`: a flat-ended cylinder of `radius` and `height` along the local axis
/// `direction` (0 = X, 1 = Y, 2 = Z); the shape of hex plates and round pads. Defaults: radius
/// 0.5, height 1, along Y.

#include "platform/physics/AxialCollider.h"

namespace scramble {

class CylinderCollider : public AxialCollider {
 public:
  CylinderCollider() : AxialCollider(ShapeKind::Cylinder, 1.0f, "CylinderCollider") {}
};

}  // namespace scramble
