// The way back to the lobby when a round cannot go on: no map in time, a round scene outside a
// room.

#include "RoundProbe.h"
#include "RoundSim.h"

#include <gtest/gtest.h>

namespace scramble::testing {
namespace {

TEST(RoundRecovery, NoMapAfter20SecondsGivesUpTheRoundAndReturnsToTheLobby) {
  RoundSim sim(Peers(2));
  sim.StartRound();
  sim.RunFor(0.1);
  sim.In(0, [] { RoundView()->tToLoadMap = 1e9f; });  // the master never announces

  sim.RunFor(19.5);
  for (int i : {0, 1}) EXPECT_FALSE(sim.Logged(i, "DISCONNECT"));
  sim.RunFor(1);
  for (int i : {0, 1}) {
    EXPECT_TRUE(sim.peer(i).log().Contains(LogLevel::Error, "DISCONNECT")) << "peer " << i;
    sim.In(i, [&] {
      EXPECT_FALSE(Room::IsConnected()) << "peer " << i;
      EXPECT_TRUE(Shown(NetManager()->disconnectedAlert)) << "peer " << i;
      EXPECT_FALSE(Shown(NetManager()->pregameUIChild)) << "peer " << i;
    });
  }
  sim.RunFor(1.2);
  for (int i : {0, 1}) EXPECT_EQ(sim.activeScene(i), "Game") << "the alert stays 2 s, peer " << i;
  sim.RunFor(1);
  for (int i : {0, 1}) EXPECT_EQ(sim.activeScene(i), "MainScene") << "peer " << i;
}

TEST(RoundRecovery, TheRoundSceneOutsideARoomGoesStraightToTheLobby) {
  RoundSim sim(Peers(1));
  sim.In(0, [] { Room::LeaveRoom(); });
  sim.RunFor(1);
  sim.In(0, [] { SceneManager::LoadScene("Game"); });
  sim.RunFor(0.2);
  EXPECT_EQ(sim.activeScene(0), "MainScene");
}

}  // namespace
}  // namespace scramble::testing
