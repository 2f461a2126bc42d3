#pragma once
/// `DisableAfterXSecondsV1`: hides its own object `lifeTime` seconds after it is created (the
/// routine `Disable`).

#include "platform/engine.h"

namespace scramble {

class DisableAfterXSecondsV1 : public Component {
 public:
  float lifeTime = 2;

  void Awake() override;

 private:
  Routine Disable();
};

}  // namespace scramble
