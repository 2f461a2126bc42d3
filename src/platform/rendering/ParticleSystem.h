#pragma once
/// `ParticleSystem`: an effect that plays for a while when asked to (smoke, confetti, dust).
///
/// `Play()` (re)starts the effect at the current game time; it plays for `duration` seconds, or
/// until stopped when `loop` is set. Each accepted `Play()` is counted, so tests and the windowed
/// client can tell that an effect fired even when it was restarted at once. Hiding the object
/// or disabling the component stops the effect; a system on a hidden object refuses to play
/// (a warning says so) and is not counted.

#include "platform/engine/Component.h"
#include "platform/math.h"

namespace scramble {

class ParticleSystem : public Component {
 public:
  float duration = 1;         ///< seconds of one play
  bool loop = false;          ///< keep playing until stopped
  bool playOnAwake = false;   ///< play each time the system becomes active (effect templates)
  Color startColor;           ///< colour of the particles, for the windowed client

  void Play();
  void Stop();
  /// Playing now: started and, unless looping, less than `duration` seconds ago.
  bool isPlaying() const;
  /// Number of accepted Play() calls (including those from playOnAwake).
  int playCount() const { return playCount_; }
  /// Game time of the last accepted Play(), or a negative value if it never played.
  double lastPlayTime() const { return playedAt_; }

  void OnEnable() override;
  void OnDisable() override;

 private:
  int playCount_ = 0;
  double playedAt_ = -1;
  bool playing_ = false;
};

}  // namespace scramble
