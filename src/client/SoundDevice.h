#pragma once
/// `SoundDevice`: plays the sounds that start in a world through the machine's audio device
/// (SDL2), at the source's volume times the master volume, fainter with distance from the
/// listener.
///
/// The clips the content names are synthesised on first use from their names: footsteps,
/// jumps, landings, hits, breaks and smoke, launches, the countdown, the win, pops; any other
/// name gets a soft chime. Without an audio device (as on a build machine) the client runs
/// silent and says so in one log line.

#include "platform/audio.h"
#include "platform/math.h"

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace scramble::client {

/// The samples of a named clip at `kSampleRate`, mono, in [-1, 1]; made from the name alone.
std::vector<float> SynthesiseClip(const std::string& name, float seconds);

class SoundDevice {
 public:
  static constexpr int kSampleRate = 44100;

  SoundDevice();
  ~SoundDevice();
  SoundDevice(const SoundDevice&) = delete;
  SoundDevice& operator=(const SoundDevice&) = delete;

  bool open() const { return device_ != 0; }

  /// Starts the sounds that began in the current world since the last call. `listener` is
  /// where the player hears from.
  void Update(const Vector3& listener);

  struct Voice {
    std::shared_ptr<const std::vector<float>> samples;
    std::size_t at = 0;
    float gain = 1;
  };

 private:
  static void Fill(void* self, std::uint8_t* stream, int bytes);

  std::uint32_t device_ = 0;
  std::size_t seen_ = 0;
  bool started_ = false;
  std::mutex mutex_;
  std::vector<Voice> voices_;
  std::map<std::string, std::shared_ptr<const std::vector<float>>> clips_;
};

}  // namespace scramble::client
