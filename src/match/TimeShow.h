#pragma once
/// `TimeShow`: a one-minute countdown that lives for the whole run and opens a dialogue when the
/// time is up.
///
/// The first `TimeShow` to start becomes the instance and is kept across scene loads; any later
/// one (the next round scene brings its own) destroys its object at its start. The countdown
/// runs on physics steps, in minutes, seconds and hundredths, and pauses while the dialogue is
/// open; the dialogue's buttons close it (`HideDialogue`) or just restart the count
/// (`ResetEvents`). With the defaults the dialogue first opens about 59 s after the start (the
/// hundredths start at 0, so the first second is taken at once) and 60 s after each reset.

#include "platform/engine.h"

namespace scramble {

class TimeShow : public Component {
 public:
  /// The surviving countdown of this world.
  static inline PerWorld<Ref<TimeShow>> instance;

  bool started = false;  ///< this one became the instance
  bool Show = false;     ///< the dialogue is open; the countdown is paused
  float Minutes = 1;
  float Seconds = 0;
  float MiliSeconds = 0;  ///< hundredths of a second
  float DefaultMinutes = 1;
  float DefaultSeconds = 0;
  float DefaultMiliseconds = 100;
  Ref<Object> Dialogue;  ///< editor-set; opened when the time is up

  void Start() override;
  void FixedUpdate() override;

  /// Opens the dialogue (once) and pauses the countdown.
  void ShowDialogue();
  /// Closes the dialogue and restarts the countdown.
  void HideDialogue();
  /// Restores the default time and resumes counting.
  void ResetEvents();

  const MethodTable* Methods() const override;
};

}  // namespace scramble
