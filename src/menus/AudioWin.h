#pragma once
/// `AudioWin`: at its first frame plays `audioWin` on its object's sound source.

#include "platform/audio.h"
#include "platform/engine.h"

#include <optional>

namespace scramble {

class AudioWin : public Component {
 public:
  std::optional<AudioClip> audioWin;

  void Start() override;
};

}  // namespace scramble
