// The results scene: the reveal on the cubes, the master hand-over, the next round, the winner.

#include "match/EliminatedHandler.h"

#include "RoundSim.h"
#include "platform/prefs.h"
#include "platform/rendering.h"
#include "platform/room.h"
#include "platform/ui.h"

#include <gmock/gmock.h>

namespace scramble::testing {
namespace {

/// Peers in one room, all in the results scene, each handed the same records.
class Results : public ::testing::Test {
 protected:
  void Enter(int players, std::vector<int> eliminated, int round = 0) {
    sim = std::make_unique<RoundSim>(Peers(players).Round(round).Eliminated(std::move(eliminated)));
    for (int i = 0; i < players; ++i) sim->In(i, [] { SceneManager::LoadScene("Eliminated"); });
    sim->Frame();
    ASSERT_TRUE(sim->RunUntilAll([](int) { return EliminatedHandler::instance.get() != nullptr; }, 2));
    std::vector<Character> records;
    for (int i = 0; i < players; ++i) records.emplace_back(sim->player(i), 0, "Player" + std::to_string(i));
    for (int i = 0; i < players; ++i) sim->In(i, [&] { Handler().OnPlayers(records); });
  }
  static EliminatedHandler& Handler() { return *EliminatedHandler::instance.get(); }
  std::vector<Color> CubeColours(int peer) {
    return sim->In(peer, [] {
      std::vector<Color> out;
      for (auto& cube : Handler().spawnCubes) out.push_back(cube->GetComponent<MeshRenderer>()->material().color);
      return out;
    });
  }
  std::string Remaining(int peer) {
    return sim->In(peer, [] { return Handler().remainingTxt->text; });
  }
  std::unique_ptr<RoundSim> sim;
};

bool Same(const Color& a, const Color& b) { return a.r == b.r && a.g == b.g && a.b == b.b && a.a == b.a; }

int CubesShown() {
  int shown = 0;
  for (auto& cube : EliminatedHandler::instance.get()->spawnCubes) shown += cube->activeInHierarchy() ? 1 : 0;
  return shown;
}

/// Players placed on the cubes and still standing there.
int HoldersShown() {
  int shown = 0;
  // Each holder carries its name label.
  for (Text* label : FindObjectsOfType<Text>()) {
    const Object* holder = label->object().parent();
    shown += holder && holder->name() == "CharacterHolder" && !holder->isDestroying() ? 1 : 0;
  }
  return shown;
}

TEST_F(Results, TheRoundCounterGoesUpWhenTheResultsSceneStarts) {
  Enter(2, {1}, 2);
  EXPECT_EQ(sim->In(0, [] { return PlayerPrefs::GetInt("GameModeOrder"); }), 3);
  EXPECT_EQ(sim->In(1, [] { return PlayerPrefs::GetInt("GameModeOrder"); }), 3);
}

TEST_F(Results, TheRevealColoursQualifiedAndEliminatedCubesThenTheNextRoundLoads) {
  Enter(4, {0, 2});  // players 1 and 3 qualify; player 0, the master, is out
  EXPECT_EQ(Remaining(1), "4 LEFT!");
  // Set-up: two frames per player, then 2 s; then 0.3 s per player.
  sim->RunFor(0.2 + 2.0 + 4 * 0.3 + 0.1);
  for (int peer = 0; peer < 4; ++peer) {
    std::vector<Color> colours = CubeColours(peer);
    const Color fail = sim->In(peer, [] { return Handler().colFail; });
    const Color success = sim->In(peer, [] { return Handler().colSuccess; });
    EXPECT_TRUE(Same(colours[0], fail)) << peer;
    EXPECT_TRUE(Same(colours[1], success)) << peer;
    EXPECT_TRUE(Same(colours[2], fail)) << peer;
    EXPECT_TRUE(Same(colours[3], success)) << peer;
    EXPECT_EQ(Remaining(peer), "2 LEFT!") << peer;
    // The eliminated players' smoke went up.
    EXPECT_EQ(sim->In(peer, [] { return Handler().spawnCubes[0]->GetChild(0)->GetComponent<ParticleSystem>()->playCount(); }), 1);
    EXPECT_EQ(sim->In(peer, [] { return Handler().spawnCubes[1]->GetChild(0)->GetComponent<ParticleSystem>()->playCount(); }), 0);
  }
  // The eliminated master handed its role to the first qualified player it revealed.
  const PlayerHandle firstQualified = sim->player(1);
  EXPECT_TRUE(sim->RunUntilAll([&](int) { return Room::MasterClient() == firstQualified; }, 1));
  // 5 s after the reveal every peer goes to the next round.
  EXPECT_TRUE(sim->RunUntilAll([&](int i) { return sim->activeScene(i) == "Game"; }, 6));
}

TEST_F(Results, WithNobodyQualifiedEveryoneLeavesTheRoom) {
  Enter(2, {0, 1});
  sim->RunFor(0.2 + 2 + 0.6 + 5 + 0.2);
  EXPECT_FALSE(sim->In(0, [] { return Room::InRoom(); }));
  EXPECT_FALSE(sim->In(1, [] { return Room::InRoom(); }));
}

TEST_F(Results, ASingleQualifiedPlayerIsShownAsTheWinnerAndEveryoneReturnsToTheLobby) {
  Enter(3, {0, 2});
  sim->RunFor(0.1);
  for (int peer = 0; peer < 3; ++peer) {
    sim->In(peer, [] {
      EXPECT_TRUE(Handler().onWinner);
      EXPECT_TRUE(Handler().winnerScene->activeSelf());
      EXPECT_FALSE(Handler().eliminatedScene->activeSelf());
      EXPECT_EQ(Handler().winnerName->text, "Player1");
    });
  }
  // The winner stands alone: no cubes, nobody placed on them.
  for (int peer = 0; peer < 3; ++peer) {
    EXPECT_EQ(sim->In(peer, [] { return CubesShown(); }), 0) << peer;
    EXPECT_EQ(sim->In(peer, [] { return HoldersShown(); }), 0) << peer;
  }
  // The winner's own device counts the win (the results scene has a highscore controller);
  // nobody else's does.
  EXPECT_EQ(sim->In(1, [] { return PlayerPrefs::GetInt("LocalWins"); }), 1);
  EXPECT_EQ(sim->In(0, [] { return PlayerPrefs::GetInt("LocalWins"); }), 0);
  EXPECT_EQ(sim->In(2, [] { return PlayerPrefs::GetInt("LocalWins"); }), 0);
  sim->RunFor(6.8);
  EXPECT_TRUE(sim->In(1, [] { return Room::InRoom(); }));  // the winner screen lasts 7 s
  sim->RunFor(0.4);
  for (int peer = 0; peer < 3; ++peer) EXPECT_FALSE(sim->In(peer, [] { return Room::InRoom(); })) << peer;
}

TEST_F(Results, WhenOneOfTwoQualifiedPlayersLeavesTheOtherBecomesTheWinnerEverywhere) {
  Enter(3, {0});  // players 1 and 2 qualify
  sim->RunFor(0.5);
  for (int peer : {0, 1}) {
    EXPECT_EQ(sim->In(peer, [] { return HoldersShown(); }), 3) << "all three are placed, peer " << peer;
  }
  sim->In(2, [] { Room::LeaveRoom(); });
  ASSERT_TRUE(sim->RunUntilAll([](int) { return Handler().onWinner; }, 2, {0, 1}));
  sim->RunFor(0.1);  // the winner screen comes up a frame later
  for (int peer : {0, 1}) {
    sim->In(peer, [] {
      EXPECT_EQ(Handler().winnerName->text, "Player1");
      ASSERT_EQ(Handler().characters.size(), 1u);
      // The reveal was cut short: the players it had placed do not stay beside the winner.
      EXPECT_EQ(HoldersShown(), 0);
      EXPECT_EQ(CubesShown(), 0);
    });
  }
}

}  // namespace
}  // namespace scramble::testing
