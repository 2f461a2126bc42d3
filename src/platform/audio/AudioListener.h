#pragma once
/// `AudioListener`: the current world's master volume and its sound history.

#include "platform/engine/Ref.h"

#include <cstddef>
#include <deque>
#include <string>

namespace scramble {

class AudioSource;

/// One sound that started.
struct PlayedSound {
  double time = 0;          ///< game time at which it started
  std::string clip;         ///< clip name
  std::string object;       ///< name of the source's object at that moment
  Ref<AudioSource> source;  ///< empty once the source is destroyed
  float volume = 1;         ///< source volume times the one-shot scale
  float masterVolume = 1;   ///< the master volume at that moment
  bool oneShot = false;     ///< PlayOneShot rather than the source's own clip
};

struct AudioListener {
  /// Master volume in [0, 1]; other values are clamped, non-finite ones refused.
  static float volume();
  static void SetVolume(float volume);

  /// The sounds that started in this world, oldest first. The history keeps the newest
  /// `kHistoryLimit` entries (far more than a frame starts; a player of the sounds reads the
  /// new ones each frame); `TotalPlayed` counts all of them.
  static const std::deque<PlayedSound>& History();
  static std::size_t TotalPlayed();
  static void ClearHistory();
  static constexpr std::size_t kHistoryLimit = 256;
};

}  // namespace scramble
