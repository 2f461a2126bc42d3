#pragma once
/// `WaitForDestroyMetalBlood`: destroys its own object `lifeTime` seconds after it is created.

#include "platform/engine.h"

namespace scramble {

class WaitForDestroyMetalBlood : public Component {
 public:
  float lifeTime = 2;

  void Awake() override { Destroy(&object(), lifeTime); }
};

}  // namespace scramble
