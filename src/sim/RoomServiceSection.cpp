#include "sim/RoomServiceSection.h"

#include "net/client/RoomClient.h"
#include "platform/engine.h"
#include "platform/prefs.h"
#include "sim/GameSim.h"

#include <algorithm>

namespace scramble::sim {

namespace {

constexpr const char* kCount = "num_of_players";
constexpr const char* kMarks = "inactive_marks";
constexpr const char* kRedirects = "redirects";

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
    // Redirects the peers followed to the worker or node of their room, and the requests given
    // up for being sent on too often.
    std::uint64_t followed = 0, givenUp = 0;
    int mostHops = 0;
    for (int i = 0; i < sim.peerCount(); ++i) {
      if (!sim.alive(i)) continue;
      const auto& r = sim.peer(i).Service<net::RoomClient>().redirects();
      followed += r.followed;
      givenUp += r.givenUp;
      mostHops = std::max(mostHops, r.mostHops);
    }
    report.sections[kRedirects] = {{"followed", followed}, {"given_up", givenUp}, {"most_hops", mostHops}};
    if (sim.settings().connector) return;  // a real server's log is its own
    const auto& log = sim.serverLog();
    report.sections[kMarks] = std::count_if(log.begin(), log.end(), [](const std::string& line) {
      return line.ends_with(" is inactive");
    });
  }

  std::string FormatMatch(const MatchReport& report) const override {
    std::string text;
    if (report.sections.contains(kRedirects)) {
      const auto& r = report.sections[kRedirects];
      text += "Redirects followed by the peers: " + std::to_string(r["followed"].get<std::uint64_t>()) + " (at most " +
              std::to_string(r["most_hops"].get<int>()) + " for one request), given up: " +
              std::to_string(r["given_up"].get<std::uint64_t>()) + "\n";
    }
    if (report.sections.contains(kMarks)) {
      text += "Inactive marks by the room server: " + std::to_string(report.sections[kMarks].get<long>()) + "\n";
    }
    return text;
  }
};

}  // namespace

std::unique_ptr<ReportSection> MakeRoomServiceSection() { return std::make_unique<RoomServiceSection>(); }

}  // namespace scramble::sim
