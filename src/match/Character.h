#pragma once
/// `Character`: the record of one player of a round, made by the round rules when the player's
/// avatar registers and handed to the results scene.
///
/// A plain value, copied on assignment. `elim()` is worked out on each read from the room as it
/// is now: a player who has been eliminated ("elim" true), who has left the room or whose
/// connection the room service marks inactive is out.

#include "platform/value.h"

#include <string>

namespace scramble {

struct Character {
  PlayerHandle player;  ///< the room-service player
  int skinId = 0;       ///< player property "s" when the avatar registered
  std::string name;     ///< the avatar object's name: the player's nickname

  Character() = default;
  Character(PlayerHandle p, int skin, std::string playerName)
      : player(p), skinId(skin), name(std::move(playerName)) {}

  /// True if the player's "elim" is true, or the player is no longer in the room's player list,
  /// or the room service marks it inactive.
  bool elim() const;
};

}  // namespace scramble
