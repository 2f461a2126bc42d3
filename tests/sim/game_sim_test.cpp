// The simulation harness: peers on one in-process room server, stepped together.

#include "sim/GameSim.h"

#include "platform/room.h"

#include <gtest/gtest.h>

namespace scramble::sim {
namespace {

// Each test starts a GameSim whose peers load one small scene, brings the peers into a room one
// after another, then steps the simulation until a condition read on a peer holds. Room calls go
// through sim.In so that they act as the chosen peer. The order of joining matters: peer 0 finds
// no room and creates one, which makes it the master, and later peers join that room.
std::shared_ptr<const Content> EmptyScene() {
  auto c = std::make_shared<Content>();
  c->AddScene("Here", [] { Object::Create("here"); });
  return c;
}

GameSimSettings Settings(int peers) {
  GameSimSettings s;
  s.peers = peers;
  s.content = EmptyScene();
  s.startScene = "Here";
  return s;
}

void ConnectAndJoin(GameSim& sim, int i) {
  sim.In(i, [] { return Room::ConnectUsingSettings(Room::StoredSettings()); });
  ASSERT_TRUE(sim.RunUntil([&] { return sim.In(i, [] { return Room::IsConnectedAndReady(); }); }, 5));
  sim.In(i, [] { return Room::JoinRandomRoom(); });
  sim.RunFor(0.5);
  // Half a simulated second passes before this check so that a random join can be answered; a peer
  // still outside then makes the room itself.
  if (!sim.In(i, [] { return Room::InRoom(); })) {
    sim.In(i, [] { return Room::CreateRoom("r", RoomOptions{}); });
  }
  ASSERT_TRUE(sim.RunUntil([&] { return sim.In(i, [] { return Room::InRoom(); }); }, 5));
}

TEST(GameSim, PeersMeetInOneRoomOfTheSharedServer) {
  GameSim sim(Settings(3));
  for (int i = 0; i < 3; ++i) ConnectAndJoin(sim, i);
  ASSERT_TRUE(sim.RunUntilAll([&](int i) { return sim.In(i, [] { return Room::PlayerCount() == 3; }); }, 5));
  EXPECT_EQ(sim.SceneOf(0), "Here");
  EXPECT_TRUE(sim.In(0, [] { return Room::IsMasterClient(); }));
}

TEST(GameSim, AKilledPeerLeavesTheRoomOnlyWhenTheServerGivesUpOnIt) {
  GameSim sim(Settings(2));
  ConnectAndJoin(sim, 0);
  ConnectAndJoin(sim, 1);
  ASSERT_TRUE(sim.RunUntil([&] { return sim.In(0, [] { return Room::PlayerCount() == 2; }); }, 5));
  sim.Kill(1);
  sim.RunFor(1);
  EXPECT_EQ(sim.In(0, [] { return Room::PlayerCount(); }), 2);  // silence is not yet a leave
  EXPECT_TRUE(sim.RunUntil([&] { return sim.In(0, [] { return Room::PlayerCount() == 1; }); }, 20));
}

TEST(GameSim, ACutConnectionEndsInADisconnectOnThePeerThatLostIt) {
  GameSim sim(Settings(2));
  ConnectAndJoin(sim, 0);
  ConnectAndJoin(sim, 1);
  sim.CutConnection(1);
  // The loss is checked from both ends: peer 1 has to notice it itself, and peer 0 has to see the
  // count fall to 1.
  EXPECT_TRUE(sim.RunUntil([&] { return !sim.In(1, [] { return Room::IsConnected(); }); }, 30));
  EXPECT_TRUE(sim.RunUntil([&] { return sim.In(0, [] { return Room::PlayerCount() == 1; }); }, 30));
}

}  // namespace
}  // namespace scramble::sim
