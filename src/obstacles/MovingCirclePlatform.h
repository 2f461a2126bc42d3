#pragma once
/// `MovingCirclePlatform`: carries the local player's avatar around with a turning disc while
/// it stands on it.
///
/// Sits on the disc's own object next to the `PropelerObstacle` that turns it; the disc turns at
/// `rotateSpeed` = that propeller's `rotateDir.y` / 360 turns per second. Right after every
/// physics step it finds the local avatar (searching again while there is none, as on a
/// spectator's peer) and, when the avatar is between `radiusMin` and `radiusMax` from the
/// disc's centre (horizontally, both ends included), grounded, and its ground probe last
/// reported this very object, moves the avatar's body along the tangent by the distance a
/// point at its radius travels in one step (clockwise seen from above for positive turning).

#include "platform/engine.h"

namespace scramble {

class MovingCirclePlatform : public Component {
 public:
  float rotateSpeed = 0;   ///< turns per second, from the propeller when created
  Ref<Object> p;           ///< the local avatar, found at run time
  float radiusMax = 5;     ///< editor-set
  float radiusMin = 1;     ///< editor-set

  void Awake() override;
  void Start() override;

  /// One carrying step (after a physics step).
  void MovePlayer();

 private:
  Routine Follow();
};

}  // namespace scramble
