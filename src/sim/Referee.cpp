/*
 * Tests what each peer recorded against the room's report and returns the first contradiction as a
 * sentence. Names are checked on every peer before rounds are checked on any, so a wrong name on
 * the last peer is reported ahead of a wrong round on the first. Players are matched by join
 * number throughout, because nicknames may repeat.
 */
#include "sim/Referee.h"

#include <algorithm>
#include <array>

namespace scramble::sim {

namespace {

/// Players at match start (up to) → places of rounds 1 to 4; round 5 always has one.
struct PlacesRow {
  int upTo;
  std::array<int, 4> places;
};
// Rows ascend by player count and the first that fits is used, so their order matters. The last
// bound is large enough to take every bigger match.
constexpr std::array<PlacesRow, 5> kPlaces = {{{5, {3, 1, 1, 1}},
                                               {10, {7, 4, 1, 1}},
                                               {15, {10, 5, 1, 1}},
                                               {20, {15, 10, 5, 1}},
                                               {1 << 30, {23, 14, 8, 1}}}};

std::string RoundName(std::size_t r) { return "round " + std::to_string(r + 1); }

bool Has(const std::vector<PlayerRef>& players, int join) {
  return std::any_of(players.begin(), players.end(), [&](const PlayerRef& p) { return p.join == join; });
}

/// A name as peer `v` showed it, against the nickname its owner chose.
std::optional<std::string> CheckName(const RoomReport& room, const PeerView& v, const PlayerRef& p,
                                     const std::string& where) {
  // Null when the room's report has no such player; then only an empty name can be reported.
  const RoomPlayer* owner = room.Player(p.join);
  if (p.name.empty()) {
    return "player #" + std::to_string(p.join) + (owner ? " (" + owner->name + ")" : std::string()) +
           " has an empty name on peer " + v.Label() + " (" + where + ")";
  }
  if (owner && owner->name != p.name) {
    return "peer " + v.Label() + " shows player #" + std::to_string(p.join) + " as \"" + p.name +
           "\", but its owner chose \"" + owner->name + "\" (" + where + ")";
  }
  return std::nullopt;
}

std::optional<std::string> CheckNames(const RoomReport& room, const PeerView& v) {
  for (const PlayerRef& p : v.shown) {
    if (auto broken = CheckName(room, v, p, "the room's player list")) return broken;
  }
  for (std::size_t r = 0; r < v.rounds.size(); ++r) {
    const RoundOutcome& round = v.rounds[r];
    // Each list holds its own references with their own names, so a player right in one may still
    // be wrong in another.
    for (const auto* list : {&round.players, &round.qualified, &round.eliminated}) {
      for (const PlayerRef& p : *list) {
        if (auto broken = CheckName(room, v, p, RoundName(r))) return broken;
      }
    }
  }
  if (v.winner) {
    if (auto broken = CheckName(room, v, *v.winner, "the winner")) return broken;
  }
  return std::nullopt;
}

std::optional<std::string> CheckRounds(const RoomReport& room, const PeerView& v) {
  const std::string on = " on peer " + v.Label();
  for (std::size_t r = 0; r < v.rounds.size(); ++r) {
    const RoundOutcome& round = v.rounds[r];
    // Depends on the players at match start, not on how many are still playing in this round.
    const int expected = ExpectedPlaces(room.startPlayers, static_cast<int>(r));
    if (round.places != expected) {
      return RoundName(r) + " has " + std::to_string(round.places) + " places" + on + "; a match of " +
             std::to_string(room.startPlayers) + " players has " + std::to_string(expected);
    }
    // Survival rounds are exempt: they may leave more players qualified than there are places.
    if (!round.survival() && static_cast<int>(round.qualified.size()) > round.places) {
      return RoundName(r) + " (a race) qualified " + std::to_string(round.qualified.size()) + " players for " +
             std::to_string(round.places) + " places" + on + ": " + Describe(round.qualified);
    }
    if (r > 0) {
      for (const PlayerRef& p : round.players) {
        // Checked in one direction only: a player who qualified and then does not appear in the
        // next round breaks no rule.
        if (!Has(v.rounds[r - 1].qualified, p.join)) {
          return "player " + Describe(p) + " was out after " + RoundName(r - 1) + " but played " + RoundName(r) + on;
        }
      }
    }
    const bool last = r + 1 == v.rounds.size();
    // One player left means a winner and none means nobody can go on, so either result is allowed
    // only in the final round.
    if (!last && round.qualified.size() <= 1) {
      return RoundName(r) + " left " + std::to_string(round.qualified.size()) + " qualified" + on +
             ", yet the match went on to " + RoundName(r + 1);
    }
  }
  // A peer that did not see the end may rightly have no winner, so the checks below would accuse
  // it falsely.
  if (!v.sawEnd || v.rounds.empty()) return std::nullopt;
  const RoundOutcome& last = v.rounds.back();
  // With exactly one qualified, that player must be the winner. With none, there must be no
  // winner. With several, the match should not have ended, whether or not a winner is shown.
  if (last.qualified.size() == 1) {
    if (!v.winner) return "the last round left " + Describe(last.qualified) + " qualified, but there was no winner" + on;
    if (v.winner->join != last.qualified.front().join) {
      return "the winner is " + Describe(*v.winner) + " but the last round qualified " + Describe(last.qualified) + on;
    }
  } else {
    if (v.winner) {
      return "the winner is " + Describe(*v.winner) + " though the last round left " +
             std::to_string(last.qualified.size()) + " qualified" + on;
    }
    if (last.qualified.size() > 1) {
      return "the match ended after " + RoundName(v.rounds.size() - 1) + " with " +
             std::to_string(last.qualified.size()) + " qualified and no winner" + on;
    }
  }
  return std::nullopt;
}

}  // namespace

int ExpectedPlaces(int players, int round) {
  // Rounds count from 0, so 4 is the fifth. Returning here also keeps the index below inside the
  // four stored places.
  if (round >= 4) return 1;
  for (const PlacesRow& row : kPlaces) {
    // For 12 players in round 1, the rows for 5 and 10 are passed over and the row for 15 gives 5
    // places. A negative round reads as the first.
    if (players <= row.upTo) return row.places[static_cast<std::size_t>(std::max(round, 0))];
  }
  return 1;
}

std::optional<std::string> FindBrokenRule(const RoomReport& room, const std::vector<const PeerView*>& peers) {
  for (const PeerView* v : peers) {
    if (auto broken = CheckNames(room, *v)) return broken;
  }
  for (const PeerView* v : peers) {
    if (auto broken = CheckRounds(room, *v)) return broken;
  }
  return std::nullopt;
}

}  // namespace scramble::sim
