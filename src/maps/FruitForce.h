#pragma once
/// `FruitForce`: a fruit of the fruit-rain map.
///
/// A plain local object (never networked): every peer creates the same fruits from the same
/// launch and flies them with its own physics. Before its first frame the fruit is given its
/// launch impulse, `force` in its own axes. When it hits the locally owned avatar (the one copy
/// with ground sensing) it knocks it `kickMag` away from the fruit horizontally and `kickMag`
/// up; a remote copy of another player's avatar is pushed on its owner's peer only, so hitting
/// it here changes nothing.

#include "platform/engine.h"

namespace scramble {

class FruitForce : public Component {
 public:
  Vector3 force{0, 5, -10};  ///< launch impulse, in the fruit's own axes
  float kickMag = 10;        ///< strength of the knock given to a player

  void Start() override;
  void OnCollisionEnter(const Collision& collision) override;
};

}  // namespace scramble
