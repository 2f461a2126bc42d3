#pragma once
// Small views of a match for the report and referee tests: players #1 Ann, #2 Bob, #3 Cy, #4 Dee,
// peers 0..3 owning joins 1..4, in room "R".

#include "sim/MatchReport.h"

#include <optional>
#include <string>
#include <vector>

namespace scramble::sim::fixtures {

inline std::string NameOf(int join) {
  static const char* names[] = {"?", "Ann", "Bob", "Cy", "Dee", "Eve", "Fin"};
  return join >= 0 && join < 7 ? names[join] : "?";
}
inline PlayerRef P(int join) { return PlayerRef{join, NameOf(join)}; }
inline std::vector<PlayerRef> Ps(std::initializer_list<int> joins) {
  std::vector<PlayerRef> out;
  for (int j : joins) out.push_back(P(j));
  return out;
}

/// A round: its players are the qualified and the eliminated ones.
inline RoundOutcome Round(std::string type, int places, std::vector<PlayerRef> qualified,
                          std::vector<PlayerRef> eliminated) {
  RoundOutcome r;
  r.map = type == "Survival" ? "Sky Ring" : "Hill Dash";
  r.type = std::move(type);
  r.places = places;
  r.qualified = std::move(qualified);
  r.eliminated = std::move(eliminated);
  r.players = r.qualified;
  r.players.insert(r.players.end(), r.eliminated.begin(), r.eliminated.end());
  r.seconds = 41.5;
  return r;
}
inline RoundOutcome Race(int places, std::vector<PlayerRef> q, std::vector<PlayerRef> e) {
  return Round("Race", places, std::move(q), std::move(e));
}
inline RoundOutcome Survival(int places, std::vector<PlayerRef> q, std::vector<PlayerRef> e) {
  return Round("Survival", places, std::move(q), std::move(e));
}

/// Peer `peer` (owner of join peer + 1) in room "R" of `players` players.
inline PeerView View(int peer, std::vector<RoundOutcome> rounds, std::optional<PlayerRef> winner, bool end = true,
                     int players = 4, std::string room = "R") {
  PeerView v;
  v.peer = peer;
  v.join = peer + 1;
  v.nickname = NameOf(v.join);
  v.room = std::move(room);
  v.startPlayers = players;
  for (int j = 1; j <= players; ++j) v.shown.push_back(P(j));
  v.rounds = std::move(rounds);
  v.sawEnd = end;
  v.winner = std::move(winner);
  return v;
}

}  // namespace scramble::sim::fixtures
