#include "sim/HitsSection.h"

#include "obstacles/ObstacleContact.h"

#include <sstream>

namespace scramble::sim {

namespace {

class HitsSection : public ReportSection {
 public:
  // The results scene of a round holds its records, and no obstacle pushes after its map has
  // gone: what the count grew by since the last round is this round's.
  void ObserveRound(PeerView& view, RoundOutcome& round) override {
    const int total = obstacles::PushesSoFar();
    const int before = view.sections.value("hits", 0);
    round.sections["hits"] = total - before;
    view.sections["hits"] = total;
  }

  void Summarise(RoomReport& room, const std::vector<const PeerView*>& peers) const override {
    for (std::size_t i = 0; i < room.rounds.size(); ++i) {
      int hits = 0;
      for (const PeerView* peer : peers) {
        if (i < peer->rounds.size()) hits += peer->rounds[i].sections.value("hits", 0);
      }
      room.rounds[i].sections["hits"] = hits;
    }
  }

  std::string Format(const RoomReport& room) const override {
    if (room.rounds.empty()) return {};
    std::ostringstream line;
    line << "obstacle pushes per round:";
    for (std::size_t i = 0; i < room.rounds.size(); ++i) {
      line << (i ? ", " : " ") << room.rounds[i].sections.value("hits", 0);
    }
    line << "\n";
    return line.str();
  }
};

}  // namespace

std::unique_ptr<ReportSection> MakeHitsSection() { return std::make_unique<HitsSection>(); }

}  // namespace scramble::sim
