#pragma once
/// `AudioSource`: a sound source on an object: its current clip, played at once, after a delay,
/// or a clip played once over whatever it is playing.
///
/// Every sound that starts is written to the world's sound history (`AudioListener::History`)
/// with the game time at which it started, so tests can tell what played when. Times are game
/// time. A source plays only while it is enabled and its object is active: a play request on a
/// hidden source is refused with a warning, and hiding or disabling a source stops it and
/// cancels a delayed start.

#include "platform/audio/AudioClip.h"
#include "platform/engine/Component.h"

#include <optional>

namespace scramble {

class AudioSource : public Component {
 public:
  const std::optional<AudioClip>& clip() const { return clip_; }
  /// Changes the current clip; a clip that is playing stops.
  void SetClip(std::optional<AudioClip> clip);

  /// Source volume in [0, 1]; other values are clamped, non-finite ones refused.
  float volume() const { return volume_; }
  void SetVolume(float volume);

  bool loop = false;
  /// Play the clip each time the source becomes active (ambience, effect templates).
  bool playOnAwake = false;

  /// Starts the current clip now, from its beginning. Without a clip nothing plays.
  void Play();
  /// Starts the current clip `seconds` from now (negative counts as 0); a later Play,
  /// PlayDelayed or Stop replaces the pending start. The sound history records the moment it
  /// starts, which is the requested moment, not the end of the frame that reached it.
  void PlayDelayed(float seconds);
  /// Plays `clip` once at `volumeScale` times the source volume, over whatever the source
  /// plays; the current clip and `isPlaying` stay as they are.
  void PlayOneShot(const AudioClip& clip, float volumeScale = 1);
  /// Stops the current clip and cancels a pending delayed start.
  void Stop();

  /// The current clip is sounding: started and, unless looping, not past its length.
  bool isPlaying() const;
  /// A delayed start is waiting.
  bool isScheduled() const { return scheduledAt_.has_value(); }
  /// Game time at which the current clip last started, or a negative value.
  double startedAt() const { return startedAt_; }

  void OnEnable() override;
  void OnDisable() override;

 private:
  friend class AudioService;
  void StartNow(double at);

  std::optional<AudioClip> clip_;
  float volume_ = 1;
  double startedAt_ = -1;
  bool playing_ = false;
  std::optional<double> scheduledAt_;
};

}  // namespace scramble
