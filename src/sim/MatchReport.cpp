/*
 * Groups what the peers saw into rooms, checks that the peers of a room agree, and renders the
 * result as text and JSON. Summarise comes first: it builds the rooms and stores, for each, the
 * positions of its peers in the vector of views. FindDisagreement follows those positions, so it
 * needs the same vector in the same order. Summarise leaves the simulated time, the failure and
 * the report's and rooms' sections at their defaults, so a caller has to fill them in before
 * FormatReport or ToJson reads them.
 */
#include "sim/MatchReport.h"

#include <algorithm>
#include <cstdio>
#include <map>
#include <set>

namespace scramble::sim {

namespace {

// A set drops the order, so two lists with the same join numbers compare equal however they were
// sorted.
std::set<int> Joins(const std::vector<PlayerRef>& players) {
  std::set<int> joins;
  for (const PlayerRef& p : players) joins.insert(p.join);
  return joins;
}

// Keeps the order of the list, for races, where who came first matters.
std::vector<int> JoinOrder(const std::vector<PlayerRef>& players) {
  std::vector<int> joins;
  for (const PlayerRef& p : players) joins.push_back(p.join);
  return joins;
}

std::string DescribeRound(const RoundOutcome& r) {
  return r.map + " (" + r.type + ", " + std::to_string(r.places) + " places): qualified [" + Describe(r.qualified) +
         "], eliminated [" + Describe(r.eliminated) + "]";
}

/// `players` without the join numbers in `unseen`.
std::vector<PlayerRef> Without(std::vector<PlayerRef> players, const std::set<int>& unseen) {
  std::erase_if(players, [&](const PlayerRef& p) { return unseen.count(p.join) > 0; });
  return players;
}

// Compares join numbers only, so a differing nickname is no disagreement. Qualified lists 3, 1 and
// 1, 3 differ on a race but match on a survival map. Players in unseen are taken out of both sides
// first, so one peer may list such a player as qualified and the other as eliminated.
bool SameOutcome(const RoundOutcome& a, const RoundOutcome& b, const std::set<int>& unseen) {
  if (a.map != b.map || a.type != b.type || a.places != b.places) return false;
  if (Joins(Without(a.eliminated, unseen)) != Joins(Without(b.eliminated, unseen))) return false;
  // The types were found equal above, so asking one side is enough.
  if (a.survival()) return Joins(Without(a.qualified, unseen)) == Joins(Without(b.qualified, unseen));
  return JoinOrder(Without(a.qualified, unseen)) == JoinOrder(Without(b.qualified, unseen));
}

/// The players whose own peer faulted within one worst delay of the moments `a` and `b`
/// settled the round: whether they were still there is not something both could have seen.
std::set<int> FaultedNear(const RoomReport& room, const std::vector<PeerView>& views, const RoundOutcome& a,
                          const RoundOutcome& b) {
  std::set<int> out;
  for (const RoomPlayer& p : room.players) {
    // The peer number is used as a position in the views, so each view's peer field has to match
    // its place in the vector. A number outside the vector is skipped, and that player stays in
    // the comparison.
    if (p.peer < 0 || static_cast<std::size_t>(p.peer) >= views.size()) continue;
    const PeerView& owner = views[static_cast<std::size_t>(p.peer)];
    if (!owner.faultedAt) continue;
    const double window = owner.relayDelay;
    // The window reaches from one delay before the earlier moment to one delay after the later
    // one, both ends included. Settled at 10 and 12 with a delay of 0.5, faults from 9.5 to 12.5
    // count.
    const double from = std::min(a.decidedAt, b.decidedAt) - window, to = std::max(a.decidedAt, b.decidedAt) + window;
    if (*owner.faultedAt >= from && *owner.faultedAt <= to) out.insert(p.join);
  }
  return out;
}

std::string WinnerText(const std::optional<PlayerRef>& winner) {
  return winner ? Describe(*winner) : std::string("no winner");
}

nlohmann::json PlayerJson(const PlayerRef& p) { return {{"join", p.join}, {"name", p.name}}; }

nlohmann::json PlayersJson(const std::vector<PlayerRef>& players) {
  nlohmann::json list = nlohmann::json::array();
  for (const PlayerRef& p : players) list.push_back(PlayerJson(p));
  return list;
}

/// The record's own keys, then the sections' keys beside them (a section never replaces one).
void MergeSections(nlohmann::json& into, const nlohmann::json& sections) {
  // Sections that are not a JSON object have no keys to merge, so nothing is added.
  if (!sections.is_object()) return;
  for (auto it = sections.begin(); it != sections.end(); ++it) {
    if (it.key().starts_with('_')) continue;  // a section's working state, not a finding
    if (!into.contains(it.key())) into[it.key()] = it.value();
  }
}

}  // namespace

std::string PeerView::Label() const { return nickname + " (peer " + std::to_string(peer) + ")"; }

// The pointer leads into the players vector, so it holds only until that vector changes or the
// report goes.
const RoomPlayer* RoomReport::Player(int join) const {
  for (const RoomPlayer& p : players) {
    if (p.join == join) return &p;
  }
  return nullptr;
}

std::string Describe(const PlayerRef& player) {
  return "#" + std::to_string(player.join) + " " + (player.name.empty() ? std::string("\"\"") : player.name);
}

std::string Describe(const std::vector<PlayerRef>& players) {
  std::string out;
  for (std::size_t i = 0; i < players.size(); ++i) out += (i ? ", " : "") + Describe(players[i]);
  return out.empty() ? "(nobody)" : out;
}

std::optional<std::string> FindDisagreement(const RoomReport& room, const std::vector<PeerView>& views) {
  for (std::size_t x = 0; x < room.peers.size(); ++x) {
    // Starting after x compares each pair once and no peer with itself. The first mismatch found
    // ends the search.
    for (std::size_t y = x + 1; y < room.peers.size(); ++y) {
      // The lookup is checked: a position outside the views throws instead of reading past the
      // end.
      const PeerView& a = views.at(static_cast<std::size_t>(room.peers[x]));
      const PeerView& b = views.at(static_cast<std::size_t>(room.peers[y]));
      // A peer that left early is compared on the rounds it has. With 2 rounds against 4, only the
      // first 2 are checked.
      const std::size_t common = std::min(a.rounds.size(), b.rounds.size());
      std::set<int> unseen;  // of the last round both saw
      for (std::size_t r = 0; r < common; ++r) {
        unseen = FaultedNear(room, views, a.rounds[r], b.rounds[r]);
        if (!SameOutcome(a.rounds[r], b.rounds[r], unseen)) {
          return "round " + std::to_string(r + 1) + ": peer " + a.Label() + " saw " + DescribeRound(a.rounds[r]) +
                 " while peer " + b.Label() + " saw " + DescribeRound(b.rounds[r]);
        }
      }
      // Round counts may differ when a peer did not see the end, so they and the winner are
      // compared only when both did.
      if (a.sawEnd && b.sawEnd) {
        if (a.rounds.size() != b.rounds.size()) {
          return "peer " + a.Label() + " saw " + std::to_string(a.rounds.size()) + " rounds while peer " +
                 b.Label() + " saw " + std::to_string(b.rounds.size());
        }
        // Reduced to join numbers so that nicknames play no part. Two missing winners agree, while
        // a missing one against a known one is a disagreement.
        const std::optional<int> wa = a.winner ? std::optional<int>(a.winner->join) : std::nullopt;
        const std::optional<int> wb = b.winner ? std::optional<int>(b.winner->join) : std::nullopt;
        // A winner who left within a delay of the end is one peer's winner and not another's.
        const bool unseenWinner = (wa && unseen.count(*wa)) || (wb && unseen.count(*wb));
        if (wa != wb && !unseenWinner) {
          return "winner: peer " + a.Label() + " saw " + WinnerText(a.winner) + " while peer " + b.Label() +
                 " saw " + WinnerText(b.winner);
        }
      }
    }
  }
  return std::nullopt;
}

MatchReport Summarise(const std::vector<PeerView>& views, int players, std::uint64_t seed) {
  MatchReport report;
  report.players = players;
  report.seed = seed;
  // Maps a room name to its position in the report's rooms. A position stays right when the vector
  // grows, where a pointer could be left dangling.
  std::map<std::string, std::size_t> roomAt;
  for (std::size_t i = 0; i < views.size(); ++i) {
    const PeerView& v = views[i];
    // A view without a room name belongs to no room and is listed by its peer number only.
    if (v.room.empty()) {
      report.withoutMatch.push_back(v.peer);
      continue;
    }
    // The size before the append is the position the new room will get. For a name already known,
    // try_emplace changes nothing and returns the stored position.
    auto [at, added] = roomAt.try_emplace(v.room, report.rooms.size());
    if (added) {
      report.rooms.emplace_back();
      report.rooms.back().room = v.room;
    }
    // Taken after the append above, which may move the rooms in memory.
    RoomReport& room = report.rooms[at->second];
    // This is the position in the views, while the player record below keeps the view's own peer
    // number.
    room.peers.push_back(static_cast<int>(i));
    room.players.push_back(RoomPlayer{v.join, v.nickname, v.peer, v.sections});
    // A peer may have seen fewer players than another, so the largest count stands for the room.
    room.startPlayers = std::max(room.startPlayers, v.startPlayers);
    room.privateRoom = room.privateRoom || v.privateRoom;
  }
  for (RoomReport& room : report.rooms) {
    // Views come in peer order, but the report lists players by join number. Equal join numbers
    // keep the order of their views.
    std::stable_sort(room.players.begin(), room.players.end(),
                     [](const RoomPlayer& a, const RoomPlayer& b) { return a.join < b.join; });
    // Seeing the end outweighs the number of rounds: a peer with 3 rounds and the end is chosen
    // over one with 4 rounds and no end. On a full tie the earlier peer stays.
    const PeerView* best = nullptr;
    for (int i : room.peers) {
      const PeerView& v = views[static_cast<std::size_t>(i)];
      // Prefer a peer that saw the end, then the one that saw the most rounds, then the first.
      if (!best || (v.sawEnd && !best->sawEnd) ||
          (v.sawEnd == best->sawEnd && v.rounds.size() > best->rounds.size())) {
        best = &v;
      }
    }
    if (best) {
      room.rounds = best->rounds;
      room.winner = best->winner;
      // Peers that saw the end are preferred, so this is true exactly when at least one peer of
      // the room saw it.
      room.ended = best->sawEnd;
    }
  }
  return report;
}

std::string FormatReport(const MatchReport& report) {
  std::string out;
  // snprintf cuts whatever does not fit in this buffer. Room names and player lists have no fixed
  // length, so they are appended to the string directly.
  char line[512];
  std::snprintf(line, sizeof line, "Match of %d players, seed %llu: %zu room%s, %.1f simulated seconds\n",
                report.players, static_cast<unsigned long long>(report.seed), report.rooms.size(),
                report.rooms.size() == 1 ? "" : "s", report.simulatedSeconds);
  out += line;
  for (const RoomReport& room : report.rooms) {
    std::vector<PlayerRef> players;
    for (const RoomPlayer& p : room.players) players.push_back(PlayerRef{p.join, p.name});
    out += "\nRoom " + room.room + (room.privateRoom ? " (private: a party of friends)" : "") + ", " +
           std::to_string(room.players.size()) + " players: " + Describe(players) +
           "\n";
    // The column widths here and in the row format below must change together, or the table loses
    // its alignment.
    std::snprintf(line, sizeof line, "%-5s %-22s %-9s %6s %10s %8s  %s\n", "round", "map", "type", "places",
                  "eliminated", "seconds", "qualified (in order)");
    out += line;
    for (std::size_t i = 0; i < room.rounds.size(); ++i) {
      const RoundOutcome& r = room.rounds[i];
      std::snprintf(line, sizeof line, "%-5zu %-22s %-9s %6d %10zu %8.1f  ", i + 1, r.map.c_str(), r.type.c_str(),
                    r.places, r.eliminated.size(), r.seconds);
      out += line;
      out += Describe(r.qualified) + "\n";
    }
    out += room.winner ? "Winner: " + Describe(*room.winner) + "\n" : std::string("no winner\n");
  }
  if (report.failure) out += "\nReferee: " + *report.failure + "\n";
  if (!report.withoutMatch.empty()) {
    out += "\nPeers that played no match:";
    for (int peer : report.withoutMatch) out += " " + std::to_string(peer);
    out += "\n";
  }
  return out;
}

nlohmann::json ToJson(const MatchReport& report) {
  nlohmann::json rooms = nlohmann::json::array();
  for (const RoomReport& room : report.rooms) {
    nlohmann::json players = nlohmann::json::array();
    for (const RoomPlayer& p : room.players) {
      nlohmann::json player = {{"join", p.join}, {"name", p.name}, {"peer", p.peer}};
      // Merged after the record's own keys are set, since a section's key is dropped when the
      // record already has it.
      MergeSections(player, p.sections);
      players.push_back(std::move(player));
    }
    nlohmann::json rounds = nlohmann::json::array();
    for (const RoundOutcome& r : room.rounds) {
      // The qualified players are written out in full, the eliminated ones only as a number.
      nlohmann::json round = {{"map", r.map},
                              {"type", r.type},
                              {"places", r.places},
                              {"qualified", PlayersJson(r.qualified)},
                              {"eliminated", r.eliminated.size()},
                              {"seconds", r.seconds}};
      // Survival rounds have no such key at all, so a reader has to check for it.
      if (!r.survival()) round["finish_seconds"] = r.finishSeconds;
      MergeSections(round, r.sections);
      rounds.push_back(std::move(round));
    }
    nlohmann::json j = {{"room", room.room},
                        {"private", room.privateRoom},
                        {"start_players", room.startPlayers},
                        {"players", players},
                        {"rounds", rounds},
                        {"ended", room.ended}};
    // The key is present even without a winner, with null as its value.
    j["winner"] = room.winner ? PlayerJson(*room.winner) : nlohmann::json(nullptr);
    MergeSections(j, room.sections);
    rooms.push_back(std::move(j));
  }
  nlohmann::json j = {{"players", report.players},
                      {"seed", report.seed},
                      {"simulated_seconds", report.simulatedSeconds},
                      {"rooms", rooms},
                      {"peers_without_match", report.withoutMatch}};
  j["referee"] = {{"passed", !report.failure}, {"failure", report.failure ? nlohmann::json(*report.failure) : nlohmann::json(nullptr)}};
  // Comes after the referee's entry so that a section cannot take that key either.
  MergeSections(j, report.sections);
  return j;
}

}  // namespace scramble::sim
