#pragma once
/// `InRoomUI`: the lobby's in-room panel. While the player waits in a room it counts down to
/// the match start ("00:04") and shows how many players have joined ("JOINED 3/30").
///
/// Each showing restarts the countdown from the lobby's `waitTime` and empties the chat
/// transcript ("ChatTxt") and the chat panel's log, so a conversation lasts from entering a room
/// to the end of a match.
///
/// In a private room there is no countdown: the panel shows the room's code for the player to
/// pass on, the players in it, and START to the master once two players are in.

#include "platform/engine.h"

namespace scramble {

class Text;

class InRoomUI : public Component {
 public:
  /// Editor values.
  Ref<Text> playersCountTxt;
  Ref<Text> timeLeftTxt;
  /// Private room parts: the code, the players' names, START, and what only a public room's
  /// wait shows (hidden in a private room).
  Ref<Text> roomCodeTxt;
  Ref<Text> playerNamesTxt;
  Ref<Object> startButton;
  Ref<Object> publicWaitParts;

  /// Seconds left before the match starts; never below 0.
  float timeLeft = 0;

  void OnEnable() override;
  void Update() override;
};

}  // namespace scramble
