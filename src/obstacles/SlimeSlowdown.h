#pragma once
/// `SlimeSlowdown`: a zone that slows the avatar inside it to 0.75 of its movement speed.
///
/// Entering multiplies the walker's movement speed by 0.75, leaving divides it by 0.75, so
/// overlapping zones multiply (two give 0.5625) and each exit undoes one entry.

#include "platform/engine.h"

namespace scramble {

class SlimeSlowdown : public Component {
 public:
  static constexpr float kFactor = 0.75f;

  void OnTriggerEnter(Collider& other) override;
  void OnTriggerExit(Collider& other) override;
};

}  // namespace scramble
