/*
 * Copies the names in a round's eliminated list, in list order, into the round's JSON.
 */
#include "sim/EliminatedNamesSection.h"

namespace scramble::sim {

namespace {
class EliminatedNamesSection : public ReportSection {
 public:
  void ObserveRound(PeerView&, RoundOutcome& round) override {
    nlohmann::json names = nlohmann::json::array();
    for (const PlayerRef& p : round.eliminated) names.push_back(p.name);
    round.sections["eliminated_names"] = std::move(names);
  }
  // Assigning a freshly built array replaces the earlier names, so a revision cannot leave
  // duplicates behind.
  void ReviseRound(PeerView& view, RoundOutcome& round) override { ObserveRound(view, round); }
};
}  // namespace

std::unique_ptr<ReportSection> MakeEliminatedNamesSection() { return std::make_unique<EliminatedNamesSection>(); }

}  // namespace scramble::sim
