#pragma once
/// `Character`: the record of one player of a round, made by the round rules when the player's
/// avatar registers and handed to the results scene.
///
/// A plain value, copied on assignment. Who is out ("elim" true, gone from the room, or marked
/// inactive by the room service) is read from the room, at first on each read. When the master's
/// "EliminatedScene" is delivered the round rules settle every record: from then on `elim()`
/// gives the outcome as it stood at that point of the server's message order, which is the same
/// point on every peer, the player's own included. Only leaving the room still puts a settled
/// player out (a lasting change every peer sees); an inactive mark that comes or goes later
/// changes nothing.

#include "platform/value.h"

#include <optional>
#include <string>

namespace scramble {

struct Character {
  PlayerHandle player;  ///< the room-service player
  int skinId = 0;       ///< player property "s" when the avatar registered
  std::string name;     ///< the avatar object's name: the player's nickname

  Character() = default;
  Character(PlayerHandle p, int skin, std::string playerName)
      : player(p), skinId(skin), name(std::move(playerName)) {}

  /// True if the player is no longer in the room's player list, or, as read now (or as settled):
  /// the player's "elim" is true or the room service marks it inactive.
  bool elim() const;

  /// Fixes the outcome as the room reads now; later calls change nothing.
  void Settle();
  /// Settles a race's record: out unless `placed` (its finish took a place), whatever its
  /// "elim" reads.
  void SettleRace(bool placed);
  bool settled() const { return settledElim_.has_value(); }

 private:
  /// The outcome when the record was settled.
  bool ReadOut() const;
  std::optional<bool> settledElim_;
};

}  // namespace scramble
