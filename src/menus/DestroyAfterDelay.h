#pragma once
/// `DestroyAfterDelay`: destroys its own object `destroyAfter` seconds after its first frame.

#include "platform/engine.h"

namespace scramble {

class DestroyAfterDelay : public Component {
 public:
  float destroyAfter = 15;

  void Start() override { Destroy(&object(), destroyAfter); }
};

}  // namespace scramble
