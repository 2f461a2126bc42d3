#pragma once
/// `ChangePlayerStepHeight`: a map setting. On the first frame on which the local avatar's
/// ground sensing exists, sets its step height ratio to `stepHeight`, once.

#include "platform/engine.h"

namespace scramble {

class ChangePlayerStepHeight : public Component {
 public:
  float stepHeight = 0.25f;  ///< editor-set: a step height ratio
  bool changed = false;

  void Update() override;
};

}  // namespace scramble
