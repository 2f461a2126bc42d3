#pragma once
/// `PlayerInput`: the avatar's input component, the movement package's `WalkerInput` with the
/// input switch and the idle rule.
///
/// Only the owner's copy keeps it (it is among `PlayerNetManager.toDestroy`). While the input
/// switch `useInput` is off the avatar gets no steering and no jump: off from creation until the
/// round starts (`PlayerNetManager.EnableControls`) and again once an elimination freezes the
/// avatar; while the player types in a chat (the panel's field is open, `MultiplayerChat.chatOpen`,
/// or the overlay chat is typing) it gets none either. Any steering or a held jump key counts as the player touching the controls; a player
/// who has not touched them for `inactiveTimeToLeave` seconds (with ten seconds of grace after
/// creation) is sent back to the lobby through the round HUD's main-menu action, once. Time
/// with the switch off or the chat open counts as idle.

#include "platform/movement.h"

namespace scramble {

class PlayerInput : public WalkerInput {
 public:
  /// The input switch.
  bool useInput = true;
  /// Idle seconds after which the player leaves the match.
  float inactiveTimeToLeave = 30;
  /// Game time of the last input (creation time + `kGraceAfterCreation` at first).
  float lastTimeTouched = 0;
  /// The idle rule has fired.
  bool leaving = false;

  static constexpr float kGraceAfterCreation = 10;

  void Awake() override;
  void Update() override;

  float GetHorizontalMovementInput() override;
  float GetVerticalMovementInput() override;
  bool IsJumpKeyPressed() override;

 private:
  bool Blocked() const;
  float ReadAxis(const std::string& axis);
};

}  // namespace scramble
