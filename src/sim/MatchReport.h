#pragma once
/// What a whole match came to, as one peer saw it, and the checks that every peer saw the same.

#include <nlohmann/json.hpp>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace scramble::sim {

/// One round as a peer saw it end.
struct RoundOutcome {
  std::string map;     ///< the map's `MapName`
  std::string type;    ///< its `MapType`: "Race" or "Survival"
  int places = 0;      ///< places at the start of the round
  /// Names of the qualified players: in finishing order on a race; in the order the peer
  /// registered them on a survival map (that order may differ between peers).
  std::vector<std::string> qualified;
  int eliminated = 0;  ///< players of the round who did not qualify
  double seconds = 0;  ///< from the map's creation to the end of the round, game time
  bool survival() const { return type == "Survival"; }
};

/// Everything one peer saw of the match.
struct PeerView {
  std::string peer;                  ///< the peer's nickname
  std::vector<RoundOutcome> rounds;  ///< the rounds it saw to their end, in order
  bool sawEnd = false;               ///< it was still in the match when the match ended
  std::optional<std::string> winner; ///< the winner it saw, if it saw the end
};

struct MatchReport {
  int players = 0;
  std::uint64_t seed = 0;
  std::vector<RoundOutcome> rounds;
  std::optional<std::string> winner;
  double simulatedSeconds = 0;
};

/// The first disagreement between peers, named for a human ("round 2: peer Ann saw ... while
/// peer Bob saw ..."), or nothing when they agree. Peers are compared only on the rounds they
/// both saw; the winner only between peers that saw the end. Qualified players are compared in
/// order on races (the server's relay order is the same for everybody) and as sets on survival
/// maps. Round lengths are not compared: each peer ends a round on its own clock.
std::optional<std::string> FindDisagreement(const std::vector<PeerView>& views);

/// The report of the match: the rounds and winner of the peer that saw the most of it.
MatchReport Summarise(const std::vector<PeerView>& views, int players, std::uint64_t seed);

/// A table per round and the winner line, for the terminal.
std::string FormatReport(const MatchReport& report);
nlohmann::json ToJson(const MatchReport& report);

}  // namespace scramble::sim
