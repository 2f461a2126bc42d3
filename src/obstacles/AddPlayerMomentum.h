#pragma once
/// `AddPlayerMomentum`: a zone that gives an entering avatar a fixed world-space push,
/// `momentum` unchanged (not turned with the zone).

#include "platform/engine.h"

namespace scramble {

class AddPlayerMomentum : public Component {
 public:
  Vector3 momentum{0, 3, 3};  ///< editor-set

  void OnTriggerEnter(Collider& other) override;
};

}  // namespace scramble
