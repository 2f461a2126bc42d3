/*
 * Turns running push counts into counts per round, sums them over the peers of a room and prints
 * them as one line. ObserveRound must run once for each round of a peer, in order, because it
 * leaves the totals in the view's sections as the starting point of the next round. Summarise then
 * needs the finished rounds of the peers, and Format reads the sums it stored.
 */
#include "sim/HitsSection.h"

#include "obstacles/ObstacleContact.h"

#include <sstream>

namespace scramble::sim {

namespace {

/// "hits_obstacle", "hits_fruit", "hits_door".
std::string KindKey(obstacles::PushKind kind) { return std::string("hits_") + obstacles::PushKindName(kind); }

class HitsSection : public ReportSection {
 public:
  // The results scene of a round holds its records, and nothing pushes after its map has gone:
  // what each count grew by since the last round is this round's.
  void ObserveRound(PeerView& view, RoundOutcome& round) override {
    int all = 0;
    for (obstacles::PushKind kind : obstacles::kPushKinds) {
      const std::string key = KindKey(kind);
      const int total = obstacles::PushesSoFar(kind);
      // The total stored last time, or 0 in the first round. With 3 pushes stored and 5 counted
      // now, this round gets 2 and 5 is stored for the next one.
      const int before = view.sections.value(key, 0);
      round.sections[key] = total - before;
      view.sections[key] = total;
      all += total - before;
    }
    round.sections["hits"] = all;
    view.sections["hits"] = view.sections.value("hits", 0) + all;
  }

  void Summarise(RoomReport& room, const std::vector<const PeerView*>& peers) const override {
    for (std::size_t i = 0; i < room.rounds.size(); ++i) {
      nlohmann::json& sums = room.rounds[i].sections;
      // The room's rounds may be copies of one peer's rounds and already carry that peer's own
      // counts. Starting from zero keeps them from being added twice.
      sums["hits"] = 0;
      for (obstacles::PushKind kind : obstacles::kPushKinds) sums[KindKey(kind)] = 0;
      for (const PeerView* peer : peers) {
        // A peer that recorded fewer rounds adds nothing to the later ones.
        if (i >= peer->rounds.size()) continue;
        const nlohmann::json& own = peer->rounds[i].sections;
        sums["hits"] = sums["hits"].get<int>() + own.value("hits", 0);
        for (obstacles::PushKind kind : obstacles::kPushKinds) {
          const std::string key = KindKey(kind);
          sums[key] = sums[key].get<int>() + own.value(key, 0);
        }
      }
    }
  }

  std::string Format(const RoomReport& room) const override {
    if (room.rounds.empty()) return {};
    std::ostringstream line;
    line << "pushes per round (obstacle/fruit/door):";
    for (std::size_t i = 0; i < room.rounds.size(); ++i) {
      const nlohmann::json& s = room.rounds[i].sections;
      line << (i ? ", " : " ") << s.value("hits", 0) << " (";
      for (obstacles::PushKind kind : obstacles::kPushKinds) {
        // Leaving the slash out before Obstacle gives "5 (2/1/2)" only while kPushKinds lists
        // Obstacle first.
        line << (kind == obstacles::PushKind::Obstacle ? "" : "/") << s.value(KindKey(kind), 0);
      }
      line << ")";
    }
    line << "\n";
    return line.str();
  }
};

}  // namespace

std::unique_ptr<ReportSection> MakeHitsSection() { return std::make_unique<HitsSection>(); }

}  // namespace scramble::sim
