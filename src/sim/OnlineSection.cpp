/*
 * Works in two stages. While the match runs, each frame copies a peer's friend count into that
 * peer's own records. Afterwards Finish asks the backend for its leaderboard and gathers the
 * counts out of the room reports, storing both as JSON at match level. FormatMatch prints only
 * what Finish stored, so Finish has to run first; with no backend attached Finish returns early
 * and neither part is added.
 */
#include "sim/OnlineSection.h"

#include "online/r_DatabaseController.h"
#include "online/r_FriendManager.h"
#include "online/r_HighscoreController.h"
#include "sim/GameSim.h"
#include "sim/SimBackend.h"

#include <cstddef>
#include <optional>

namespace scramble::sim {

namespace {

constexpr const char* kFriends = "friends";
constexpr const char* kLeaderboard = "leaderboard";
constexpr int kTop = 10;

class OnlineSection : public ReportSection {
 public:
  void ObserveFrame(PeerView& view) override {
    // The friends list lives with the lobby's manager; the last count seen stands.
    if (r_FriendManager* manager = r_FriendManager::instance.get().get()) {
      const std::size_t count = manager->GetFriendSystem().m_Friends.size();
      auto& written = view.StateOf<std::optional<std::size_t>>(this);  // written only when it changes
      // An empty optional differs from every count, so a first count of 0 is recorded too.
      if (written != count) {
        view.sections[kFriends] = count;
        written = count;
      }
    }
  }

  void Finish(GameSim& sim, MatchReport& report) const override {
    SimBackend* backend = SimBackend::Of(sim);
    if (!backend) return;
    const std::string answer = backend->Top(kTop);
    nlohmann::json board = nlohmann::json::object();
    board["backend"] = backend->embedded() ? "embedded" : backend->url();
    board["answer"] = answer;
    // Read as the game reads it: entries at ";", fields at "-", malformed ones left out.
    nlohmann::json entries = nlohmann::json::array();
    // An answer without "success" leaves the list empty; its text still reaches the report through
    // "answer".
    if (answer.find("success") != std::string::npos) {
      for (const std::string& entry : r_HighscoreController::Split(answer)) {
        auto fields = r_DatabaseController::SplitUserData(entry);
        int wins = 0;
        // "1-AdaBot-1" gives rank "1", name "AdaBot" and 1 win. A bare "success" has no third
        // field and is skipped here.
        if (fields.size() < 3 || !r_DatabaseController::ParseInt(fields[2], wins)) continue;
        entries.push_back({{"rank", fields[0]}, {"name", fields[1]}, {"wins", wins}});
      }
    }
    board["top"] = entries;
    report.sections[kLeaderboard] = board;
    // Each bot's friend count, by peer, for the end of the report.
    nlohmann::json friends = nlohmann::json::array();
    // One null slot per peer lets the loop below store by peer index, so the result is in peer
    // order whatever room a player is in.
    for (int i = 0; i < sim.peerCount(); ++i) friends.push_back(nullptr);
    for (const RoomReport& room : report.rooms) {
      for (const RoomPlayer& p : room.players) {
        // The range check comes before the cast: a negative peer would become a huge index.
        if (p.sections.contains(kFriends) && p.peer >= 0 && p.peer < sim.peerCount()) {
          friends[static_cast<std::size_t>(p.peer)] = {{"peer", p.peer}, {"name", p.name}, {"friends", p.sections[kFriends]}};
        }
      }
    }
    // Peers without a recorded count still hold null and are dropped.
    nlohmann::json listed = nlohmann::json::array();
    for (auto& f : friends) {
      if (!f.is_null()) listed.push_back(f);
    }
    report.sections[kFriends] = listed;
  }

  std::string FormatMatch(const MatchReport& report) const override {
    std::string out;
    if (report.sections.contains(kLeaderboard)) {
      const auto& board = report.sections[kLeaderboard];
      out += "Leaderboard (" + board["backend"].get<std::string>() + "), top " + std::to_string(kTop) + ":";
      if (board["top"].empty()) {
        const std::string answer = board["answer"].get<std::string>();
        // Tells a leaderboard with nothing to list from a failed request, whose error text is
        // printed instead.
        out += answer.find("success") != std::string::npos ? " no entries" : " " + answer;
      }
      out += "\n";
      for (const auto& e : board["top"]) {
        const int wins = e["wins"].get<int>();
        out += "  #" + e["rank"].get<std::string>() + " " + e["name"].get<std::string>() + "  " + std::to_string(wins) +
               (wins == 1 ? " win\n" : " wins\n");
      }
    }
    if (report.sections.contains(kFriends)) {
      out += "Friends:";
      for (const auto& f : report.sections[kFriends]) {
        out += " " + f["name"].get<std::string>() + " " + std::to_string(f["friends"].get<int>());
      }
      out += "\n";
    }
    return out;
  }
};

}  // namespace

std::unique_ptr<ReportSection> MakeOnlineSection() { return std::make_unique<OnlineSection>(); }

}  // namespace scramble::sim
