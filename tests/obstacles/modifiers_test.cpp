// Movement modifiers through the real frame and physics: slime zones, the map settings for jump
// and step height, and the fixed push zone. The hazard that asks the room who owns a body is
// tested on peers (owned_pushes_test.cpp).

#include "ObstacleFixture.h"

#include "obstacles/AddPlayerMomentum.h"
#include "obstacles/ChangePlayerJump.h"
#include "obstacles/ChangePlayerStepHeight.h"
#include "obstacles/ObstacleContact.h"
#include "obstacles/SlimeSlowdown.h"

namespace scramble::testing {
namespace {

// The zone covers z 4 to 6 and the walker starts at z 0, so it walks in and out again with the
// stick held forward. Waiting on movementSpeed itself finds the entry and exit without fixing
// their frames: 8 x 0.75 = 6 inside, then 6 / 0.75 = 8 after leaving.
TEST_F(ObstacleTest, SlimeSlowsAWalkerToThreeQuartersInsideAndRestoresItOutside) {
  Floor(0);
  TriggerWith<SlimeSlowdown>("slime", Vector3(0, 1, 5), Vector3(4, 2, 2));
  Object& w = Walker(Vector3(0, 0, 0));
  WalkerController& c = Controller(w);
  c.movementSpeed = 8;
  input().SetAxis("Vertical", 1);
  ASSERT_TRUE(RunUntil([&] { return c.movementSpeed < 8; }, 2));
  EXPECT_FLOAT_EQ(c.movementSpeed, 6);
  // The speed setting changes at the moment of contact; two more frames let the actual velocity
  // catch up with it.
  Run(2);
  EXPECT_NEAR(Magnitude(c.movementVelocity()), 6, 1e-3f);
  ASSERT_TRUE(RunUntil([&] { return c.movementSpeed > 6; }, 2));
  EXPECT_FLOAT_EQ(c.movementSpeed, 8);
}

TEST_F(ObstacleTest, OverlappingSlimeZonesMultiplyAndEachExitUndoesOneEntry) {
  Floor(0);
  TriggerWith<SlimeSlowdown>("slimeA", Vector3(0, 1, 0), Vector3(4, 2, 4));
  TriggerWith<SlimeSlowdown>("slimeB", Vector3(1, 1, 0), Vector3(4, 2, 4));
  // At x = 0 the walker starts inside both zones, since A spans x -2 to 2 and B spans -1 to 3.
  Object& w = Walker(Vector3(0, 0, 0));
  WalkerController& c = Controller(w);
  c.movementSpeed = 8;
  Run(3);
  // Two entries give 0.75 x 0.75 = 0.5625, so 8 becomes 4.5. Leaving B then gives 4.5 / 0.75 = 6,
  // and leaving A gives 8.
  EXPECT_FLOAT_EQ(c.movementSpeed, 8 * 0.5625f);
  input().SetAxis("Horizontal", -1);  // out of B's side first (B reaches x = -1, A x = -2)
  // The 1e-3 margin keeps a rounding difference from ending the wait before a zone has really been
  // left.
  ASSERT_TRUE(RunUntil([&] { return c.movementSpeed > 8 * 0.5625f + 1e-3f; }, 2));
  EXPECT_NEAR(c.movementSpeed, 6, 1e-4f);
  ASSERT_TRUE(RunUntil([&] { return c.movementSpeed > 6 + 1e-3f; }, 2));
  EXPECT_NEAR(c.movementSpeed, 8, 1e-4f);
}

TEST_F(ObstacleTest, SlimeIgnoresBodiesWithoutAMovementController) {
  Floor(0);
  TriggerWith<SlimeSlowdown>("slime", Vector3(0, 1, 0), Vector3(4, 2, 4));
  // The crate's underside starts at 2.5, above the zone's top at 2, so it enters by falling. At
  // rest on the floor its centre is at about 0.5.
  Object& crate = BoxBody("crate", Vector3(0, 3, 0), Vector3(1, 1, 1));
  Run(50);
  EXPECT_LT(crate.position().y, 1);  // it fell through the zone, nothing complained
  EXPECT_FALSE(world.log().Contains(LogLevel::Error, ""));
}

TEST_F(ObstacleTest, ChangePlayerJumpWaitsForTheAvatarThenActsOnce) {
  Floor(0);
  auto& setting = Piece<ChangePlayerJump>("settings", vec3::zero, [](Object&, ChangePlayerJump&) {});
  EXPECT_FLOAT_EQ(setting.jumpSpeed, 10);
  EXPECT_FLOAT_EQ(setting.stepHeightRatio, 0.085f);
  Run(20);  // the map is there before the avatar
  EXPECT_FALSE(setting.changed);
  Object& w = Walker(Vector3(0, 0, 0));
  // A value other than the setting's 10, so the 10 expected below can only come from the setting.
  Controller(w).jumpSpeed = 7;
  Run(1);
  EXPECT_TRUE(setting.changed);
  EXPECT_FLOAT_EQ(Controller(w).jumpSpeed, 10);
  EXPECT_FLOAT_EQ(w.GetComponent<GroundSensor>()->stepHeightRatio, 0.085f);
  // Once only: later changes of the avatar stay.
  Controller(w).jumpSpeed = 12;
  w.GetComponent<GroundSensor>()->stepHeightRatio = 0.3f;
  Run(5);
  EXPECT_FLOAT_EQ(Controller(w).jumpSpeed, 12);
  EXPECT_FLOAT_EQ(w.GetComponent<GroundSensor>()->stepHeightRatio, 0.3f);
}

TEST_F(ObstacleTest, ChangePlayerJumpsJumpSpeedDecidesHowHighTheWalkerJumps) {
  Floor(0);
  Piece<ChangePlayerJump>("settings", vec3::zero, [](Object&, ChangePlayerJump& j) { j.jumpSpeed = 15; });
  Object& w = Walker(Vector3(0, 0, 0));
  // These frames let the setting reach the walker before the jump is asked for.
  Run(5);
  input().Tap(KeyCode::Space);
  float peak = 0;
  // Sixty frames of 0.02 s are 1.2 s. At 15 up against a gravity of 30 the top comes after 0.5 s,
  // at 3.75, so the loop covers the whole rise.
  for (int i = 0; i < 60; ++i) {
    Run(1);
    peak = std::max(peak, w.position().y);
  }
  // v² / 2g with the walker's gravity of 30.
  EXPECT_NEAR(peak, 15 * 15 / 60.0f, 0.25f);
}

TEST_F(ObstacleTest, ChangePlayerStepHeightWaitsForTheGroundSensingThenActsOnce) {
  Floor(0);
  auto& setting = Piece<ChangePlayerStepHeight>("settings", vec3::zero, [](Object&, ChangePlayerStepHeight&) {});
  EXPECT_FLOAT_EQ(setting.stepHeight, 0.25f);
  Run(10);
  EXPECT_FALSE(setting.changed);
  // Changed while the piece is still waiting: the 0.4 expected below shows that the value is read
  // when it acts, not when the piece is made.
  setting.stepHeight = 0.4f;
  Object& w = Walker(Vector3(0, 0, 0));
  Run(1);
  EXPECT_TRUE(setting.changed);
  EXPECT_FLOAT_EQ(w.GetComponent<GroundSensor>()->stepHeightRatio, 0.4f);
  w.GetComponent<GroundSensor>()->stepHeightRatio = 0.1f;
  Run(3);
  EXPECT_FLOAT_EQ(w.GetComponent<GroundSensor>()->stepHeightRatio, 0.1f);
}

TEST_F(ObstacleTest, ChangePlayerStepHeightDecidesWhatTheWalkerStepsUpWithoutJumping) {
  Floor(0);
  // The kerb's top is at 0.7 and its near face at z = 2.5. A step of 0.4 x 2 = 0.8 clears it,
  // while 0.25 x 2 = 0.5 falls short.
  StaticBox("kerb", Vector3(0, 0.35f, 3), Vector3(4, 0.7f, 1));
  Piece<ChangePlayerStepHeight>("settings", vec3::zero, [](Object&, ChangePlayerStepHeight& s) { s.stepHeight = 0.4f; });
  Object& w = Walker(Vector3(0, 0, 0));
  input().SetAxis("Vertical", 1);
  // 0.4 of the 2-unit body climbs a 0.7 kerb; the default 0.25 would not.
  EXPECT_TRUE(RunUntil([&] { return w.position().y > 0.65f; }, 2));
}

struct MomentumCase {
  const char* name;
  Vector3 momentum;
  float yaw;  // the zone's turn, which does not turn the push
};
// GoogleTest finds this overload by argument type and prints the case's name in its messages
// instead of the struct's raw bytes.
void PrintTo(const MomentumCase& c, std::ostream* os) { *os << c.name; }

class AddPlayerMomentumPush : public ObstacleTest, public ::testing::WithParamInterface<MomentumCase> {};

TEST_P(AddPlayerMomentumPush, GivesAnEnteringWalkerItsMomentumUnchanged) {
  const MomentumCase& c = GetParam();
  Floor(0);
  Object& w = Walker(Vector3(0, 0, 0));
  Run(3);
  // The zone is made around a walker that already stands there, so the entry happens without any
  // walking that could add to the measured momentum.
  auto& zone = Piece<AddPlayerMomentum>("push", Vector3(0, 1, 0), [&](Object& root, AddPlayerMomentum& a) {
    auto& box = root.AddComponent<BoxCollider>();
    box.SetSize(Vector3(2, 2, 2));
    box.SetTrigger(true);
    a.momentum = c.momentum;
  }, AngleAxis(c.yaw, vec3::up));
  (void)zone;
  const auto push = NextPush(w);
  // Stops the test here if no push came, because the next line dereferences the optional.
  ASSERT_TRUE(push);
  EXPECT_THAT(*push, NearVec(c.momentum, 1e-5f));
  EXPECT_EQ(obstacles::PushesSoFar(), 1);
  // Staying inside does not push again.
  Run(20);
  EXPECT_EQ(obstacles::PushesSoFar(), 1);
}

// A push turned with its zone would fail TurnedZone: 90 degrees about up would make {0, 3, 3} into
// {3, 3, 0}. The names become part of the test names, so they must be unique and free of spaces.
INSTANTIATE_TEST_SUITE_P(Cases, AddPlayerMomentumPush,
                         ::testing::Values(MomentumCase{"Defaults", {0, 3, 3}, 0},
                                           MomentumCase{"TurnedZone", {0, 3, 3}, 90},
                                           MomentumCase{"Sideways", {-8, 2, 0}, 30}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(ObstacleTest, AddPlayerMomentumDefaultsToThreeUpAndThreeForward) {
  // The empty setup leaves momentum untouched, so the check reads the component's own default.
  auto& zone = Piece<AddPlayerMomentum>("push", vec3::zero, [](Object&, AddPlayerMomentum&) {});
  EXPECT_EQ(zone.momentum, Vector3(0, 3, 3));
}

}  // namespace
}  // namespace scramble::testing
