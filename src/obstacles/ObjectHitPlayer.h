#pragma once
/// `ObjectHitPlayer`: a hazard that knocks the local player's avatar sideways and up, away from
/// the hazard along one world axis.
///
/// On trigger entry by a networked object owned by this peer: "OnHit" to it, then
/// ((0, 1, 0) × `upForce` + side) × `force` added to its momentum, where side is ±X (`xAxis`) or
/// ±Z by the sign of body − hazard on that axis; a body level with the hazard goes to −X or −Z.
/// With the defaults a body on the +X side gets (13, 13, 0). Remote copies are left alone.

#include "platform/engine.h"

namespace scramble {

class ObjectHitPlayer : public Component {
 public:
  bool xAxis = true;   ///< editor-set: push along world X, else world Z
  float upForce = 1;   ///< editor-set: upward share before scaling
  float force = 13;    ///< editor-set: overall scale

  void OnTriggerEnter(Collider& other) override;

  /// The push for a body at `bodyPosition` (world space).
  Vector3 PushFor(const Vector3& bodyPosition) const;
};

}  // namespace scramble
