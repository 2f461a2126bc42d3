#pragma once
/// `PropelerObstacle`: turns a piece continuously and, once armed, kicks the avatars that enter
/// its trigger volume.
///
/// Every frame `tr`'s world Euler angles grow by `rotateDir` × frame time and
/// `timeToEnableCollider` counts down (on below zero). A body entering the trigger volume is
/// kicked when it carries a movement controller, the countdown has reached zero and its input
/// switch is on (the round has given the player control): "OnHit" to its object, then
/// (`kickDir` + (0, 1, 0)) × 15, turned with this object when `multiplyByRot` (by the shortest
/// rotation from (0, 0, -1) onto this object's right axis), is added to its momentum. With the
/// defaults and an unturned object the kick is (0, 15, 15).

#include "platform/engine.h"

namespace scramble {

class PropelerObstacle : public Component {
 public:
  // --- editor-set ---------------------------------------------------------------------------
  Ref<Object> tr;                        ///< the piece that turns; may be empty
  Vector3 rotateDir{0, 90, 0};           ///< degrees per second for each Euler axis
  Vector3 kickDir{1, 0, 0};              ///< kick direction before the turn
  bool multiplyByRot = true;             ///< turn the kick with this object
  float timeToEnableCollider = 13;       ///< seconds until kicks are armed

  static constexpr float kKick = 15;

  void Update() override;
  void OnTriggerEnter(Collider& other) override;

  /// The kick as it would be given now.
  Vector3 Kick() const;
  bool armed() const { return timeToEnableCollider <= 0; }
};

}  // namespace scramble
