// The hex floor: plates give way under every avatar a peer sees, once per plate, only once the
// local player can act (or only watches); a reusable floor brings its plates back.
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

TEST_F(HexFloorRound, APlateUnderOnlyARemoteCopyVanishesOnTheWatchingPeer) {
  // Peer 1 never stands on plate 4: only its view of peer 0's avatar does.
  ASSERT_NO_FATAL_FAILURE(Start(2, false));
  for (int i = 0; i < 2; ++i) EnableControls(sim(), i);
  sim().RunFor(0.2);
  Teleport(sim(), 0, PlateTop(4) + Vector3(0, 0.1f, 0));
  ASSERT_TRUE(sim().RunUntilAll([](int) { return Plate(4) == nullptr; }, 3))
      << "the remote copy of peer 0 over plate 4 must make it vanish on peer 1 too";
  sim().In(1, [] { EXPECT_EQ(Table()->walkedOver, std::vector<int>{4}); });
}

TEST_F(HexFloorRound, PlatesHoldUntilTheLocalPlayerCanActAndAtOnceForASpectator) {
  // Peer 1 is out and only watches: its floor reacts at once; peer 0's waits for its controls.
  ASSERT_NO_FATAL_FAILURE(Start(2, false, {1}));
  Teleport(sim(), 0, PlateTop(1) + Vector3(0, 0.1f, 0));
  sim().RunFor(2);
  sim().In(0, [] {
    EXPECT_FALSE(Table()->playerReady);
    EXPECT_TRUE(Table()->walkedOver.empty()) << "no vanishing during the start countdown";
    EXPECT_NE(Plate(1), nullptr);
  });
  sim().In(1, [] {
    EXPECT_TRUE(Table()->playerReady);
    EXPECT_EQ(Plate(1), nullptr) << "the spectator's floor reacts to the avatar it sees";
  });
  EnableControls(sim(), 0);
  sim().RunFor(1.5);
  sim().In(0, [] {
    EXPECT_TRUE(Table()->playerReady);
    EXPECT_EQ(Plate(1), nullptr);
  });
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
    Table()->OnWalkedOver("3");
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

TEST_F(HexFloorRound, NamesThatAreNotPlatesAreIgnored) {
  ASSERT_NO_FATAL_FAILURE(Start(1, false));
  EnableControls(sim(), 0);
  sim().RunFor(0.2);
  sim().In(0, [] {
    for (const char* name : {"", "x", "1x", " 1", "-1", "6", "99999999999", "+2"}) Table()->OnWalkedOver(name);
    Table()->OnWalkedOver(-3);
    Table()->OnWalkedOver(kPlates);
    EXPECT_TRUE(Table()->walkedOver.empty());
    Table()->OnWalkedOver("5");
    EXPECT_EQ(Table()->walkedOver, std::vector<int>{5});
  });
}

}  // namespace
}  // namespace scramble::testing
