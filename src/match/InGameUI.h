#pragma once
/// `InGameUI`: the round HUD's screens around the play itself.
///
/// One per round scene; it publishes itself as the instance when it is created. It switches the
/// start countdown on (scheduled by name "Countdown" when the map load time is known) and hands
/// control to the local avatar 3 s later, and it shows the winner and eliminated screens, which
/// the round rules and the avatar's death handler reach without an instance at hand. The
/// eliminated screen's buttons watch the next player or leave the match.

#include "platform/engine.h"

namespace scramble {

class InGameUI : public Component {
 public:
  static inline PerWorld<Ref<InGameUI>> instance;

  Ref<Object> eliminatedUI;    ///< shown when the local player is eliminated
  Ref<Object> winnerUI;        ///< shown when the local player qualifies
  Ref<Object> countdownUI;     ///< the start countdown
  Ref<Object> preCountdownUI;  ///< what shows before the countdown

  void Awake() override;

  /// Shows the eliminated screen of the current HUD, if there is one.
  static void EliminatedUI();
  /// Plays the local camera's win particles and shows the winner screen of the current HUD.
  static void WinUI();

  /// Shows the start countdown; if the local avatar exists (the only object with a movement
  /// controller), schedules its "EnableControls" 3 s later. A spectator gets no hand-over.
  void Countdown();
  /// Button: leaves the room and returns to the lobby.
  void MainMenu();
  /// Button: the spectator camera moves on to the next player.
  void SpectateNext();

  const MethodTable* Methods() const override;
};

}  // namespace scramble
