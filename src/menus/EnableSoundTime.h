#pragma once
/// `EnableSoundTime`: each time its object is shown, plays its own sound source `time` seconds
/// later (on the audio clock).

#include "platform/engine.h"

namespace scramble {

class EnableSoundTime : public Component {
 public:
  float time = 0.2f;

  void OnEnable() override;
};

}  // namespace scramble
