#pragma once
// Peers of the real game (the simulation harness) that meet in one room as the lobby would
// leave them: "modes" set, "elim" and "s" published, "NumOfPlayers" and "GameModeOrder" stored.
// A test then loads the round scene through the room service, as the lobby and the results
// scene do, and reads each peer's round with that peer's world current.

#include "platform/app.h"
#include "platform/engine.h"
#include "platform/room.h"
#include "support/GameSim.h"
#include "support/MeetInRoom.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace scramble::testing {

struct RoundSimSettings {
  int players = 2;
  int round = 0;                        // "GameModeOrder" of the round to play
  ByteArray modes = {0, 1, 4, 5, 2};    // maps of rounds 1..5
  int numOfPlayers = 0;                 // "NumOfPlayers"; 0: the number of peers
  std::vector<int> eliminated;          // peers that enter the round with "elim" true
  net::LinkSettings link{0.02, 0, 0, 0};  // every peer's link
  std::uint64_t seed = 7;
  std::shared_ptr<const Content> content;  // the game's own when null

  // Chained set-up: RoundSim sim(Peers(3).Round(1).Eliminated({1}));
  RoundSimSettings& Round(int r) { round = r; return *this; }
  RoundSimSettings& Modes(ByteArray m) { modes = std::move(m); return *this; }
  RoundSimSettings& Eliminated(std::vector<int> e) { eliminated = std::move(e); return *this; }
};

inline RoundSimSettings Peers(int n) {
  RoundSimSettings s;
  s.players = n;
  return s;
}

/// The round suite's helpers on the one multi-peer harness (`sim::GameSim`).
class RoundSim : public sim::GameSim {
 public:
  explicit RoundSim(RoundSimSettings settings = {})
      : GameSim(HarnessSettings(settings)), settings_(std::move(settings)) {
    MeetInRoom();
  }

  /// Every peer loads the round scene through the room service, in peer order, in one frame.
  void StartRound() {
    for (int i = 0; i < size(); ++i) In(i, [] { Room::LoadLevel("Game"); });
  }
  /// One peer loads the round scene.
  void StartRound(int i) {
    In(i, [] { Room::LoadLevel("Game"); });
  }

  PlayerHandle player(int i) {
    return In(i, [] { return Room::LocalPlayer(); });
  }
  double serverTime(int i) {
    return In(i, [] { return Room::Time(); });
  }
  std::string activeScene(int i) {
    return In(i, [] { return SceneManager::GetActiveScene().name; });
  }
  bool Logged(int i, std::string_view text) { return peer(i).log().Contains(text); }

 private:
  static sim::GameSimSettings HarnessSettings(const RoundSimSettings& s) {
    sim::GameSimSettings g;
    g.peers = s.players;
    g.seed = s.seed;
    g.link = s.link;
    g.startScene = "";  // the peers start in a room, not in the lobby
    g.content = s.content;
    return g;
  }

  void MeetInRoom() {
    RoomMeeting meeting;
    meeting.roomName = "round";
    meeting.modes = settings_.modes;
    meeting.setUp = [&](int i) {
      const bool out = std::find(settings_.eliminated.begin(), settings_.eliminated.end(), i) !=
                       settings_.eliminated.end();
      Room::SetLocalPlayerProperties(Table{{"elim", Value(out)}, {"s", Value(std::int32_t{0})}});
      PlayerPrefs::SetInt("NumOfPlayers", settings_.numOfPlayers > 0 ? settings_.numOfPlayers : size());
      PlayerPrefs::SetInt("GameModeOrder", settings_.round);
    };
    testing::MeetInRoom(*this, size(), meeting);
  }

  RoundSimSettings settings_;
};

}  // namespace scramble::testing
