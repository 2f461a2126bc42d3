#pragma once
/// The rules every match must hold, checked on what the peers of one room saw. The first broken
/// rule is named for a human, players by join number with the name beside it.
///
/// - every player has a non-empty name, and every peer shows each player under the nickname its
///   owner chose (two players may choose the same one);
/// - nobody out of the match plays a later round;
/// - a race never qualifies more players than it has places;
/// - places come from the places table, by the match's player count and the round;
/// - a match has a winner exactly when a round leaves one player qualified, and that round is
///   its last; a round that leaves nobody ends it without a winner.

#include "sim/MatchReport.h"

#include <optional>
#include <string>
#include <vector>

namespace scramble::sim {

/// Places of a round (0-based) for a match of `players`.
int ExpectedPlaces(int players, int round);

/// The first broken rule of the room's match, or nothing.
std::optional<std::string> FindBrokenRule(const RoomReport& room, const std::vector<const PeerView*>& peers);

}  // namespace scramble::sim
