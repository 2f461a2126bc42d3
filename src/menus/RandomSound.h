#pragma once
/// `RandomSound`: at its first frame plays one of `shoot`, drawn at random, on its object's
/// sound source.

#include "platform/audio.h"
#include "platform/engine.h"

#include <optional>
#include <vector>

namespace scramble {

class RandomSound : public Component {
 public:
  /// Editor values: at least one clip.
  std::vector<AudioClip> shoot;

  /// Set at the first frame: the source and the clip drawn.
  Ref<AudioSource> audioSource;
  std::optional<AudioClip> shootClip;

  void Start() override;
};

}  // namespace scramble
