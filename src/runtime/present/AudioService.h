#pragma once
// The per-world audio state: master volume, the sound history and the delayed starts waiting
// for their moment.

#include "platform/audio.h"
#include "platform/engine.h"

#include <deque>
#include <vector>

namespace scramble {

class AudioService final : public WorldService {
 public:
  explicit AudioService(World& world) : world_(world) {}
  static AudioService& Of(World& world) { return world.Service<AudioService>(); }

  /// Writes a started sound to the history.
  void Record(AudioSource& source, const AudioClip& clip, double at, float sourceVolume, bool oneShot);
  /// Remembers a source whose delayed start is pending.
  void Schedule(AudioSource& source);

  /// Starts the delayed sounds whose moment the game clock has reached. Runs at the start of a
  /// frame, once the clock has advanced, so game code sees them playing during that frame.
  void OnBeginFrame() override;

  float volume = 1;
  std::deque<PlayedSound> history;
  std::size_t totalPlayed = 0;

 private:
  World& world_;
  std::vector<Ref<AudioSource>> scheduled_;
};

}  // namespace scramble
