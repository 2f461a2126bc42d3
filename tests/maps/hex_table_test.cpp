// The hex floor: a plate gives way when the peer that owns an avatar sees it step there, once
// its player can act, and the step is relayed so that every peer, spectators included, shows
// the same floor; a remote copy's own contacts break nothing; a reusable floor brings its plates
// back and settles on the same cycles everywhere.
#include "maps/FloorStepRelay.h"
#include "maps/HexTable.h"
#include "maps/MapRound.h"
#include "platform/physics.h"
#include "platform/rendering.h"

#include <gtest/gtest.h>

#include <cmath>

namespace scramble::testing {
namespace {

constexpr int kPlates = 6;
// Plate i lies 12 from the start floor's middle in its own direction (a remote copy gliding to
// one plate passes over no other), its top at y = 0.
Vector3 PlateTop(int i) {
  const float a = 60.0f * i * kDeg2Rad;
  return {12 * std::cos(a), 0, 12 * std::sin(a)};
}

void HexMap(Object& root, bool reusable) {
  TestMapBase(root);
  Object& floor = Object::Create("HexFloor", &root);
  auto& table = floor.AddComponent<HexTable>();
  table.reusable = reusable;
  table.defaultMat.name = "Intact";
  table.newMatOnWalkover.name = "Stepped";
  for (int i = 0; i < kPlates; ++i) {
    Object& plate = Object::Create(std::to_string(i), &floor);
    plate.SetTag("Hex");
    plate.SetLocalPosition(PlateTop(i) - Vector3(0, 0.25f, 0));
    plate.SetLocalScale({2.6f, 0.5f, 2.6f});
    plate.AddComponent<MeshRenderer>(MeshShape::HexagonalPrism, table.defaultMat);
    auto& collider = plate.AddComponent<CylinderCollider>();
    collider.SetRadius(0.5f);
    table.hexs.emplace_back(&collider);
  }
}

HexTable* Table() { return FindObjectOfType<HexTable>(); }
Object* Plate(int i) {
  HexTable* t = Table();
  Collider* c = t ? t->hexs[i].get() : nullptr;
  return c ? &c->object() : nullptr;
}

class HexFloorRound : public ::testing::Test {
 protected:
  void Start(int peers, bool reusable, std::vector<int> eliminated = {}) {
    sim_ = std::make_unique<RoundSim>(
        MapPeers(peers, [reusable](Object& r) { HexMap(r, reusable); }).Eliminated(eliminated));
    ASSERT_NO_FATAL_FAILURE(StartAndSpawn(*sim_, peers - static_cast<int>(eliminated.size())));
  }
  RoundSim& sim() { return *sim_; }
  std::unique_ptr<RoundSim> sim_;
};

TEST_F(HexFloorRound, TwoAvatarsOnOnePlateMakeItVanishOnceOnEveryPeer) {
  ASSERT_NO_FATAL_FAILURE(Start(2, false));
  for (int i = 0; i < 2; ++i) EnableControls(sim(), i);
  sim().RunFor(0.2);
  Teleport(sim(), 0, PlateTop(2) + Vector3(-0.4f, 0.1f, 0));
  Teleport(sim(), 1, PlateTop(2) + Vector3(0.4f, 0.1f, 0));
  sim().RunFor(0.6);
  for (int i = 0; i < 2; ++i) {
    sim().In(i, [&] {
      ASSERT_NE(Plate(2), nullptr) << "peer " << i;
      EXPECT_EQ(Plate(2)->GetComponent<MeshRenderer>()->material().name, "Stepped");
      EXPECT_EQ(std::count(Table()->walkedOver.begin(), Table()->walkedOver.end(), 2), 1);
      EXPECT_EQ(Table()->walkedOver.size(), 1u) << "only the plate stood on";
    });
  }
  sim().RunFor(0.6);
  for (int i = 0; i < 2; ++i) {
    sim().In(i, [&] { EXPECT_EQ(Plate(2), nullptr) << "plate gone 1 s after the step, peer " << i; });
  }
  // With the plate gone both avatars fall.
  sim().RunFor(1.5);
  for (int i = 0; i < 2; ++i) {
    Object* a = OwnAvatar(sim(), i);
    EXPECT_TRUE(a == nullptr || a->position().y < -1) << "peer " << i << " fell through";
  }
}

TEST_F(HexFloorRound, AnOwnersStepBreaksThePlateOnEveryPeerAndARemoteCopyAloneBreaksNothing) {
  ASSERT_NO_FATAL_FAILURE(Start(2, false));
  for (int i = 0; i < 2; ++i) EnableControls(sim(), i);
  sim().RunFor(0.2);
  // On peer 1 only, its copy of peer 0's avatar is put over plate 5 and held there: an echo
  // its owner never matched.
  Object* copy = AvatarCopy(sim(), 1, 0);
  ASSERT_NE(copy, nullptr);
  for (int f = 0; f < 40; ++f) {
    sim().In(1, [&] {
      copy->SetPosition(PlateTop(5) + Vector3(0, 0.1f, 0));
      copy->GetComponent<PlayerNetManager>()->desiredPos = copy->position();
    });
    sim().Frame();
  }
  for (int i = 0; i < 2; ++i) {
    sim().In(i, [&] {
      EXPECT_NE(Plate(5), nullptr) << "peer " << i;
      EXPECT_TRUE(Table()->walkedOver.empty()) << "peer " << i;
    });
  }
  // Peer 0 itself steps on plate 4: gone on both peers, a few frames later on peer 1.
  Teleport(sim(), 0, PlateTop(4) + Vector3(0, 0.1f, 0));
  ASSERT_TRUE(sim().RunUntilAll([](int) { return Plate(4) == nullptr; }, 3));
  for (int i = 0; i < 2; ++i) sim().In(i, [] { EXPECT_EQ(Table()->walkedOver, std::vector<int>{4}); });
}

TEST_F(HexFloorRound, DuringTheCountdownNoPeerShowsHolesNotEvenASpectators) {
  // Peer 1 is out and only watches; peer 0 waits on a plate for the start countdown.
  ASSERT_NO_FATAL_FAILURE(Start(2, false, {1}));
  Teleport(sim(), 0, PlateTop(1) + Vector3(0, 0.1f, 0));
  sim().RunFor(2);
  for (int i = 0; i < 2; ++i) {
    sim().In(i, [&] {
      EXPECT_TRUE(Table()->walkedOver.empty()) << "no vanishing during the start countdown, peer " << i;
      EXPECT_NE(Plate(1), nullptr) << "peer " << i;
    });
  }
  sim().In(0, [] { EXPECT_FALSE(Table()->playerReady); });
  EnableControls(sim(), 0);
  ASSERT_TRUE(sim().RunUntilAll([](int) { return Plate(1) == nullptr; }, 3))
      << "once peer 0 can act, its step breaks the plate on the spectator's peer too";
}

TEST_F(HexFloorRound, AStepRelayedByAnyoneButTheAvatarsOwnerOrOfAnUnknownKindIsIgnored) {
  ASSERT_NO_FATAL_FAILURE(Start(2, false));
  for (int i = 0; i < 2; ++i) EnableControls(sim(), i);
  sim().RunFor(0.2);
  // Peer 1 claims, on peer 0's own avatar, that peer 0 stepped on plate 2 (the server refuses
  // such a call already; the avatar does too).
  const PlayerHandle intruder = sim().player(1);
  sim().In(0, [&] {
    auto* relay = OwnAvatar(sim(), 0)->GetComponent<FloorStepRelay>();
    ASSERT_NE(relay, nullptr);
    relay->RPCFloorStep(0, 2, 0, CallInfo{intruder, 0});
    relay->RPCFloorStep(9, 2, 0, CallInfo{});
    relay->RPCFloorStep(0, 99, 0, CallInfo{});
    relay->RPCFloorStep(3, -1, 7, CallInfo{});  // a door on a map without doors
  });
  sim().RunFor(1.5);
  for (int i = 0; i < 2; ++i) sim().In(i, [] { EXPECT_NE(Plate(2), nullptr); });
  EXPECT_TRUE(sim().Logged(0, "who does not own it: ignored"));
  EXPECT_TRUE(sim().Logged(0, "RPCFloorStep of unknown kind 9"));
}

TEST_F(HexFloorRound, AReusablePlateComesBackAndCanVanishAgain) {
  ASSERT_NO_FATAL_FAILURE(Start(2, true));
  for (int i = 0; i < 2; ++i) EnableControls(sim(), i);
  sim().RunFor(0.2);
  Teleport(sim(), 0, PlateTop(3) + Vector3(0, 0.1f, 0));
  sim().RunFor(0.5);
  auto away = [] { return !Plate(3)->GetComponent<Collider>()->enabled(); };
  auto shown = [] { return Plate(3)->GetComponent<MeshRenderer>()->enabled(); };
  sim().In(0, [&] {
    EXPECT_FALSE(away());
    EXPECT_EQ(Plate(3)->GetComponent<MeshRenderer>()->material().name, "Stepped");
  });
  sim().RunFor(0.7);  // 1.2 s after the step: away, and the avatar falls through
  sim().In(0, [&] {
    EXPECT_TRUE(away());
    EXPECT_FALSE(shown());
    // A report while it is away changes nothing.
    Table()->OnWalkedOver("3", FloorStep{nullptr, true});
    EXPECT_EQ(Table()->walkedOver, std::vector<int>{3});
  });
  sim().RunFor(3.1);  // back after 1 + 3 s
  sim().In(0, [&] {
    EXPECT_FALSE(away());
    EXPECT_TRUE(shown());
    EXPECT_EQ(Plate(3)->GetComponent<MeshRenderer>()->material().name, "Intact");
    EXPECT_TRUE(Table()->walkedOver.empty());
  });
  // Peer 1 now stands on it itself: it vanishes again.
  Teleport(sim(), 1, PlateTop(3) + Vector3(0, 0.1f, 0));
  sim().RunFor(1.3);
  sim().In(1, [&] { EXPECT_TRUE(away()); });
}

TEST_F(HexFloorRound, NamesThatAreNotPlatesAndRemoteReportsAreIgnored) {
  ASSERT_NO_FATAL_FAILURE(Start(1, false));
  EnableControls(sim(), 0);
  sim().RunFor(0.2);
  sim().In(0, [] {
    const FloorStep owned{nullptr, true};
    for (const char* name : {"", "x", "1x", " 1", "-1", "6", "99999999999", "+2"}) Table()->OnWalkedOver(name, owned);
    Table()->OnWalkedOver(-3);
    Table()->OnWalkedOver(kPlates);
    Table()->ApplyStep(-1, 0);
    Table()->ApplyStep(kPlates, 0);
    Table()->OnWalkedOver("4", FloorStep{nullptr, false});
    EXPECT_TRUE(Table()->walkedOver.empty());
    Table()->OnWalkedOver("5", owned);
    EXPECT_EQ(Table()->walkedOver, std::vector<int>{5});
  });
}

// On a reusable floor a peer that learned of a plate's step late is still running that cycle
// when the next stepper (who saw the plate back) relays the next one: it cuts its cycle short,
// and a step of a cycle it has applied already changes nothing.
TEST_F(HexFloorRound, AReusablePlateSettlesOnItsLatestCycle) {
  ASSERT_NO_FATAL_FAILURE(Start(1, true));
  sim().RunFor(0.2);
  auto away = [] { return !Plate(3)->GetComponent<Collider>()->enabled(); };
  sim().In(0, [] { Table()->ApplyStep(3, 0); });
  sim().RunFor(1.5);
  sim().In(0, [&] {
    EXPECT_TRUE(away());
    EXPECT_EQ(Table()->StepsOn(3), 1);
    Table()->ApplyStep(3, 0);  // heard again
    EXPECT_EQ(Table()->StepsOn(3), 1);
    EXPECT_TRUE(away());
    Table()->ApplyStep(3, 1);  // the next cycle, from a peer that saw it back
    EXPECT_FALSE(away()) << "back at once, stepped on again";
    EXPECT_EQ(Plate(3)->GetComponent<MeshRenderer>()->material().name, "Stepped");
    EXPECT_EQ(Table()->walkedOver, std::vector<int>{3});
  });
  // The cut cycle's own return (1 + 3 s after its step) does not end the new one early.
  sim().RunFor(1.2);
  sim().In(0, [&] { EXPECT_TRUE(away()); });
  sim().RunFor(2.6);
  sim().In(0, [&] { EXPECT_TRUE(away()) << "the new cycle is away for 3 s"; });
  sim().RunFor(0.5);
  sim().In(0, [&] {
    EXPECT_FALSE(away());
    EXPECT_TRUE(Table()->walkedOver.empty());
    EXPECT_EQ(Table()->StepsOn(3), 2);
  });
}

}  // namespace
}  // namespace scramble::testing
