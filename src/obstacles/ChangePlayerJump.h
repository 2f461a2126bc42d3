#pragma once
/// `ChangePlayerJump`: a map setting. On the first frame on which the local avatar's movement
/// controller exists, gives it jump speed `jumpSpeed` and its ground sensing step height ratio
/// `stepHeightRatio`, once; a spectator's peer never gets an avatar and never changes anything.

#include "platform/engine.h"

namespace scramble {

class ChangePlayerJump : public Component {
 public:
  float jumpSpeed = 10;            ///< editor-set
  float stepHeightRatio = 0.085f;  ///< editor-set
  bool changed = false;

  void Update() override;
};

}  // namespace scramble
