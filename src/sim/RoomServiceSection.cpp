#include "sim/RoomServiceSection.h"

#include "platform/engine.h"
#include "platform/prefs.h"
#include "sim/GameSim.h"

#include <algorithm>

namespace scramble::sim {

namespace {

constexpr const char* kCount = "num_of_players";
constexpr const char* kMarks = "inactive_marks";

class RoomServiceSection : public ReportSection {
 public:
  void ObserveFrame(PeerView& view) override {
    // Stored by the lobby as the match starts, read by the round rules: taken at the first
    // round scene, before anything of the round could change it.
    bool& taken = view.StateOf<bool>(this);  // kCount is written (asking the records is dearer)
    if (taken) return;
    if (view.sections.contains(kCount)) {
      taken = true;
      return;
    }
    if (SceneManager::GetActiveScene().name != "Game") return;
    view.sections[kCount] = PlayerPrefs::GetInt("NumOfPlayers");
    taken = true;
  }

  std::optional<std::string> Compare(const PeerView& a, const PeerView& b) const override {
    if (!a.sections.contains(kCount) || !b.sections.contains(kCount)) return std::nullopt;
    const int ca = a.sections[kCount].get<int>();
    const int cb = b.sections[kCount].get<int>();
    if (ca == cb) return std::nullopt;
    return "\"NumOfPlayers\": " + a.Label() + " stored " + std::to_string(ca) + " while " + b.Label() +
           " stored " + std::to_string(cb);
  }

  void Finish(GameSim& sim, MatchReport& report) const override {
    if (sim.settings().connector) return;  // a real server's log is its own
    const auto& log = sim.serverLog();
    report.sections[kMarks] = std::count_if(log.begin(), log.end(), [](const std::string& line) {
      return line.ends_with(" is inactive");
    });
  }

  std::string FormatMatch(const MatchReport& report) const override {
    if (!report.sections.contains(kMarks)) return {};
    return "Inactive marks by the room server: " + std::to_string(report.sections[kMarks].get<long>()) + "\n";
  }
};

}  // namespace

std::unique_ptr<ReportSection> MakeRoomServiceSection() { return std::make_unique<RoomServiceSection>(); }

}  // namespace scramble::sim
