// Dash doors: the master's draw marks the same passable doors on every peer; a passable door
// breaks under a jumping avatar on every peer and under a walking one on none; a solid door
// throws a jumper back on the jumper's own peer only. Draws that do not fit the map are folded
// into it with a log line: every row keeps a passable door.
#include "maps/DashDoor.h"
#include "maps/DashDoorsMap.h"
#include "maps/MapRound.h"
#include "platform/movement.h"
#include "platform/physics.h"
#include "platform/rendering.h"
#include "platform/touch.h"
#include "runtime/EngineFixture.h"

#include <gtest/gtest.h>

namespace scramble::testing {
namespace {

// --- the draw, on one peer ----------------------------------------------------------------

class DashDoorsDrawTest : public EngineTest {
 protected:
  scramble::DashDoors& Row(int doors) {
    Object& row = Object::Create("Row" + std::to_string(rows_.size()), map_);
    auto& r = row.AddComponent<scramble::DashDoors>();
    for (int d = 0; d < doors; ++d) r.doors.emplace_back(&Object::Create("Door" + std::to_string(d), &row));
    rows_.emplace_back(&r);
    map_->GetComponent<DashDoorsMap>()->DashDoors.emplace_back(&r);
    return r;
  }
  static std::vector<int> Passable(const scramble::DashDoors& row) {
    std::vector<int> out;
    for (std::size_t d = 0; d < row.doors.size(); ++d) {
      if (row.doors[d]->name() == "pass") out.push_back(static_cast<int>(d));
    }
    return out;
  }
  void SetUp() override {
    map_ = &Object::Create("Doors");
    map_->AddComponent<DashDoorsMap>();
  }
  Object* map_ = nullptr;
  std::vector<Ref<scramble::DashDoors>> rows_;
};

TEST_F(DashDoorsDrawTest, RowsGetOnePassableDoorUpToFourDoorsAndTwoFromFive) {
  struct Case {
    int doors, r1, r2;
    std::vector<int> passable;
  };
  const std::vector<Case> cases = {
      {5, 3, 3, {0, 3}},  // 3 + 2 is not below 5: the second index becomes 0
      {6, 1, 1, {1, 3}},
      {4, 0, 2, {0}},
      {3, 2, 2, {2}},
      {6, 5, 0, {0, 5}},
      {3, 3, 0, {0}},     // outside the row: folded into it, (0, 0)
      {5, 1, -1, {1, 4}}, // -1 is the last door
      {4, 9, 9, {1}},
      {5, -2147483647 - 1, 2147483647, {2, 4}},  // no overflow at the ends of int
  };
  for (const Case& c : cases) {
    auto& row = Row(c.doors);
    row.FillRandom(c.r1, c.r2);
    EXPECT_EQ(Passable(row), c.passable) << c.doors << " doors, draw (" << c.r1 << ", " << c.r2 << ")";
  }
  EXPECT_TRUE(world.log().Contains("is outside the row: taken as (0, 0)"));
}

TEST_F(DashDoorsDrawTest, EveryPeerDrawsTwoIndicesPerRowWithinTheRow) {
  Row(3), Row(6), Row(4);
  Run(1);
  auto* map = map_->GetComponent<DashDoorsMap>();
  EXPECT_EQ(map->numOfDoors, (std::vector<int>{3, 6, 4}));
  ASSERT_EQ(map->randomNums.size(), 6u);
  for (std::size_t k = 0; k < 6; ++k) {
    EXPECT_GE(map->randomNums[k], 0);
    EXPECT_LT(map->randomNums[k], map->numOfDoors[k / 2]);
  }
}

TEST_F(DashDoorsDrawTest, DrawsThatDoNotFitTheRowsStillLeaveEveryRowPassableAndApplyOnce) {
  Row(3), Row(5), Row(4);
  Run(1);
  auto* map = map_->GetComponent<DashDoorsMap>();
  map->OnRandomNums({1, 1, 7, 0});  // row 1 out of range, row 2 not covered
  EXPECT_EQ(Passable(*rows_[0]), std::vector<int>{1});
  EXPECT_EQ(Passable(*rows_[1]), (std::vector<int>{0, 2}));  // 7 folds to 2
  EXPECT_EQ(Passable(*rows_[2]), std::vector<int>{0});       // missing numbers count as 0
  EXPECT_TRUE(world.log().Contains("a draw of 4 numbers for 3 rows"));
  map->OnRandomNums({0, 0, 0, 0, 0, 0});
  EXPECT_EQ(Passable(*rows_[0]), std::vector<int>{1}) << "the round's draw is applied once";
  EXPECT_TRUE(world.log().Contains("a second draw for this round"));
}

TEST_F(DashDoorsDrawTest, AHugeDrawIsCutToTheRows) {
  Row(4);
  Run(1);
  IntArray huge(100000, 2);
  map_->GetComponent<DashDoorsMap>()->OnRandomNums(huge);
  EXPECT_EQ(Passable(*rows_[0]), std::vector<int>{2});
}

// --- breaking and throwing back, on several peers ------------------------------------------

constexpr float kDoorZ = 10;
constexpr int kDoors = 3;
float DoorX(int d) { return (d - 1) * 2.6f; }

void DoorMap(Object& root) {
  TestMapBase(root, false);
  content::SolidBox(root, "Runway", {0, -0.5f, 18}, {12, 1, 24}, content::colors::kFloor);
  Object& map = Object::Create("Doors", &root);
  auto& doors = map.AddComponent<DashDoorsMap>();
  Object& rowObject = Object::Create("Row0", &map);
  auto& row = rowObject.AddComponent<scramble::DashDoors>();
  doors.DashDoors.emplace_back(&row);
  for (int d = 0; d < kDoors; ++d) {
    Object& door = Object::Create("Door" + std::to_string(d), &rowObject);
    door.SetLocalPosition({DoorX(d), 0, kDoorZ});
    for (int p = 0; p < 2; ++p) {
      Object& piece = Object::Create("Piece" + std::to_string(p), &door);
      piece.SetLocalPosition({0, 0.75f + 1.5f * p, 0});
      piece.SetLocalScale({2.5f, 1.5f, 0.4f});
      piece.AddComponent<MeshRenderer>(MeshShape::Box);
      piece.AddComponent<BoxCollider>();
      auto& body = piece.AddComponent<Rigidbody>();
      body.SetKinematic(true);
      body.SetMass(2);
      piece.AddComponent<DashDoor>();
    }
    row.doors.emplace_back(&door);
  }
}

Object* Door(int d) {
  auto* map = FindObjectOfType<DashDoorsMap>();
  return map ? map->DashDoors[0]->doors[d].get() : nullptr;
}
int PassableDoor() {
  for (int d = 0; d < kDoors; ++d) {
    if (Door(d)->name() == "pass") return d;
  }
  return -1;
}
bool Broken(int d) {
  Object* door = Door(d);
  for (std::size_t i = 0; i < door->childCount(); ++i) {
    if (!door->GetChild(i)->GetComponent<DashDoor>()->touched) return false;
    if (door->GetChild(i)->GetComponent<Rigidbody>()->isKinematic()) return false;
  }
  return true;
}
bool Intact(int d) {
  Object* door = Door(d);
  for (std::size_t i = 0; i < door->childCount(); ++i) {
    if (door->GetChild(i)->GetComponent<DashDoor>()->touched) return false;
    if (!door->GetChild(i)->GetComponent<Rigidbody>()->isKinematic()) return false;
  }
  return true;
}

class DashDoorsRound : public ::testing::Test {
 protected:
  void SetUp() override {
    sim_ = std::make_unique<RoundSim>(MapPeers(2, DoorMap));
    ASSERT_NO_FATAL_FAILURE(StartAndSpawn(*sim_));
    for (int i = 0; i < 2; ++i) EnableControls(*sim_, i);
    sim_->RunFor(0.3);
    pass_ = sim_->In(0, PassableDoor);
    ASSERT_GE(pass_, 0);
    ASSERT_EQ(sim_->In(1, PassableDoor), pass_) << "every peer marks the master's passable door";
    solid_ = (pass_ + 1) % kDoors;
  }
  /// Peer 0 runs at door `d` from 3 units before it, jumping at once or not.
  void RunAt(int d, bool jump, double seconds) {
    Teleport(*sim_, 0, {DoorX(d), 0.05f, kDoorZ - 3});
    sim_->RunFor(0.5);  // the remote copy arrives and settles
    sim_->In(0, [&] {
      TouchControls::Scripted().SetAxis("Vertical", 1);
      if (jump) TouchControls::Scripted().Hold(KeyCode::Space);
    });
    sim_->RunFor(seconds);
    sim_->In(0, [] { TouchControls::Scripted().ReleaseAll(); });
  }
  WalkerController* Walker() { return OwnAvatar(*sim_, 0)->GetComponent<WalkerController>(); }

  std::unique_ptr<RoundSim> sim_;
  int pass_ = -1, solid_ = -1;
};

TEST_F(DashDoorsRound, AnAvatarWalkingIntoAnyDoorIsStoppedAndBreaksNothingOnAnyPeer) {
  for (int d : {pass_, solid_}) {
    RunAt(d, false, 2);
    EXPECT_LT(OwnAvatar(*sim_, 0)->position().z, kDoorZ) << "door " << d << " stops the walker";
    sim_->RunFor(0.5);
    for (int i = 0; i < 2; ++i) {
      sim_->In(i, [&] { EXPECT_TRUE(Intact(d)) << "door " << d << " on peer " << i; });
    }
  }
}

TEST_F(DashDoorsRound, AJumpIntoThePassableDoorBreaksItOnEveryPeer) {
  RunAt(pass_, true, 0.6);
  sim_->In(0, [&] { EXPECT_TRUE(Broken(pass_)) << "on the jumper's peer"; });
  ASSERT_TRUE(sim_->RunUntil([&] { return sim_->In(1, [&] { return Broken(pass_); }); }, 2))
      << "under the jumper's remote copy on the other peer";
  sim_->RunFor(0.5);
  for (int i = 0; i < 2; ++i) {
    sim_->In(i, [&] {
      Object* door = Door(pass_);
      float moved = 0;
      for (std::size_t p = 0; p < door->childCount(); ++p) {
        const Vector3 start(DoorX(pass_), 0.75f + 1.5f * p, kDoorZ);
        moved = std::max(moved, Distance(door->GetChild(p)->position(), start));
      }
      EXPECT_GT(moved, 0.1f) << "the pieces are loose, peer " << i;
      EXPECT_TRUE(Intact(solid_));
    });
  }
}

TEST_F(DashDoorsRound, AJumpIntoASolidDoorThrowsTheJumperBackOnItsOwnPeerOnly) {
  const float hitBefore = sim_->In(1, [&] { return AvatarCopy(*sim_, 1, 0)->GetComponent<PlayerNetManager>()->lastTimeHit; });
  Teleport(*sim_, 0, {DoorX(solid_), 0.05f, kDoorZ - 3});
  sim_->RunFor(0.5);
  sim_->In(0, [&] {
    TouchControls::Scripted().SetAxis("Vertical", 1);
    TouchControls::Scripted().Hold(KeyCode::Space);
  });
  bool thrown = false;
  sim_->RunUntil([&] {
    thrown = sim_->In(0, [&] { return Walker()->momentum().z < -3; });
    return thrown;
  }, 1.0);
  sim_->In(0, [] { TouchControls::Scripted().ReleaseAll(); });
  EXPECT_TRUE(thrown) << "thrown back along the world backward axis";
  EXPECT_GT(Walker()->momentum().z, -6.5f) << "once, however many pieces it touched";
  EXPECT_TRUE(sim_->In(0, [] { return AvatarSim::LocalAvatar()->GetComponent<PlayerNetManager>()->hitSound; }));
  sim_->RunFor(0.5);
  // The other peer heard the hit from the stream; its door and its own avatar are untouched.
  EXPECT_GT(sim_->In(1, [&] { return AvatarCopy(*sim_, 1, 0)->GetComponent<PlayerNetManager>()->lastTimeHit; }), hitBefore);
  for (int i = 0; i < 2; ++i) sim_->In(i, [&] { EXPECT_TRUE(Intact(solid_)) << "peer " << i; });
  sim_->In(1, [&] {
    EXPECT_EQ(AvatarSim::LocalAvatar()->GetComponent<WalkerController>()->momentum(), vec3::zero);
  });

  // Regression: a remote copy in the air hitting a solid door was thrown back through the
  // controller it does not have, and the peer crashed. Here peer 1 sees peer 0's copy fly in.
  sim_->In(1, [&] {
    Object* copy = AvatarCopy(*sim_, 1, 0);
    copy->GetComponent<PlayerNetManager>()->isGrounded = false;
    copy->SetPosition({DoorX(solid_), 1.0f, kDoorZ - 0.3f});
    copy->GetComponent<PlayerNetManager>()->UpdateDesiredPosRot(copy->position(), Quaternion{1, 0, 0, 0});
  });
  sim_->Frame();
  sim_->Frame();
  sim_->In(1, [&] { EXPECT_TRUE(Intact(solid_)); });
}

TEST_F(DashDoorsRound, ARemoteCopyThatJumpsIntoASolidDoorIsLeftToItsOwnersPeer) {
  // The other peer sees the jumper's copy airborne against the door; the copy has no walker, so
  // nothing is thrown there (the owner's peer throws its own avatar back).
  sim_->In(1, [&] {
    Object* copy = AvatarCopy(*sim_, 1, 0);
    copy->GetComponent<PlayerNetManager>()->isGrounded = false;
    Object* piece = Door(solid_)->GetChild(0);
    Collision hit;
    hit.object = copy;
    piece->GetComponent<DashDoor>()->OnCollisionEnter(hit);
    EXPECT_TRUE(Intact(solid_));
  });
}

}  // namespace
}  // namespace scramble::testing
