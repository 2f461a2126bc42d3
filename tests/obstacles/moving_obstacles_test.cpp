// Swinging, spinning and pendulum pieces, the propeller's turn and kicks, the conveyor slope and
// scrolling textures, through the real frame and physics; and a kinematic bar that sweeps a
// walker off its platform. The turning disc carries the local avatar and is tested on peers
// (owned_pushes_test.cpp).

#include "ObstacleFixture.h"

#include "obstacles/BallsRotating.h"
#include "obstacles/MoveTexture.h"
#include "obstacles/PinkRotating.h"
#include "obstacles/PropelerObstacle.h"
#include "obstacles/RotateObstacle.h"
#include "obstacles/SlideUp.h"

namespace scramble::testing {
namespace {

MATCHER_P2(NearRotation, expected, degrees, "") {
  *result_listener << "off by " << Angle(arg, expected) << " degrees";
  return Angle(arg, expected) <= degrees;
}

// --- RotateObstacle ------------------------------------------------------------------------

struct SwingCase {
  const char* name;
  float progress;
  int dir;
  float waitStart, waitMiddle, waitEnd;
  std::vector<std::pair<float, float>> samples;  // (seconds, progress)
};
void PrintTo(const SwingCase& c, std::ostream* os) { *os << c.name; }

class RotateObstaclePath : public ObstacleTest, public ::testing::WithParamInterface<SwingCase> {};

TEST_P(RotateObstaclePath, SwingsBetweenItsRotationsWithItsPauses) {
  const SwingCase& c = GetParam();
  const Vector3 start(0, 0, 0), end(0, 90, 30);
  auto& swing = Piece<RotateObstacle>("swing", vec3::zero, [&](Object&, RotateObstacle& r) {
    r.startRot = start;
    r.endRot = end;
    r.progress = c.progress;
    r.dir = c.dir;
    r.timeWaitOnStart = c.waitStart;
    r.timeWaitOnMiddle = c.waitMiddle;
    r.timeWaitOnEnd = c.waitEnd;
  });
  int frame = 0;
  for (const auto& [seconds, expected] : c.samples) {
    const int target = static_cast<int>(std::lround(seconds / 0.02f));
    Run(target - frame);
    frame = target;
    SCOPED_TRACE(::testing::Message() << c.name << " at " << seconds << " s");
    // Each turn at an end drops what the frame went beyond it: up to a frame late.
    EXPECT_NEAR(swing.progress, expected, 0.09f);
    EXPECT_THAT(swing.object().localRotation(), NearRotation(Lerp(Euler(start), Euler(end), swing.progress), 0.01f));
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RotateObstaclePath,
    ::testing::Values(
        // Speed 2: half a second out, half a second back.
        SwingCase{"NoPauses", 0, 1, 0, 0, 0, {{0.25f, 0.5f}, {0.5f, 1}, {0.75f, 0.5f}, {1.0f, 0}, {1.25f, 0.5f}}},
        // One middle pause on the way out and one on the way back.
        SwingCase{"MiddlePause", 0, 1, 0, 1, 0,
                  {{0.3f, 0.52f}, {1.2f, 0.52f}, {1.5f, 1}, {1.8f, 0.48f}, {2.7f, 0.48f}, {3.0f, 0}}},
        SwingCase{"EndPauses", 0, 1, 0.5f, 0, 1, {{0.5f, 1}, {1.4f, 1}, {2.0f, 0}, {2.4f, 0}, {2.75f, 0.5f}}},
        // Placed beyond the middle: pauses there on its first frame.
        SwingCase{"PlacedBeyondTheMiddle", 0.7f, 1, 0, 1, 0, {{0.02f, 0.74f}, {0.9f, 0.74f}, {1.2f, 1}}},
        SwingCase{"Backwards", 1, -1, 0, 0, 0, {{0.25f, 0.5f}, {0.5f, 0}, {1.0f, 1}}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ObstacleTest, RotateObstacleBuildsItsRotationsWhenMade) {
  auto& swing = Piece<RotateObstacle>("swing", vec3::zero, [](Object&, RotateObstacle& r) {
    r.startRot = Vector3(0, -45, 0);
    r.endRot = Vector3(0, 45, 0);
    r.dir = -1;
  });
  EXPECT_TRUE(SameRotation(swing.rot1, Euler(0, -45, 0)));
  EXPECT_TRUE(SameRotation(swing.rot2, Euler(0, 45, 0)));
  EXPECT_EQ(swing.lastDirMiddleWait, 1);
  EXPECT_FLOAT_EQ(swing.speed, 2);
}

// --- PinkRotating --------------------------------------------------------------------------

TEST_F(ObstacleTest, PinkRotatingSpinsEachChildAboutItsOwnUpAxisInItsOwnDirection) {
  const Quaternion tilted = Euler(90, 0, 0);
  auto& spinner = Piece<PinkRotating>("spinners", vec3::zero, [&](Object& root, PinkRotating& p) {
    Object::Create("a", &root);
    Object::Create("b", &root).SetLocalRotation(tilted);
    Object::Create("c", &root);
    p.dirs = {1, -2, 0};
  });
  ASSERT_EQ(spinner.childs.size(), 3u);
  Run(50);  // one second at 0.5 x 90 = 45 degrees per unit
  EXPECT_THAT(spinner.childs[0]->rotation(), NearRotation(AngleAxis(45, vec3::up), 0.05f));
  EXPECT_THAT(spinner.childs[1]->rotation(), NearRotation(tilted * AngleAxis(-90, vec3::up), 0.05f));
  EXPECT_THAT(spinner.childs[2]->rotation(), NearRotation(IdentityRotation(), 0.0f));
}

TEST_F(ObstacleTest, PinkRotatingLeavesChildrenWithoutADirectionStill) {
  auto& spinner = Piece<PinkRotating>("spinners", vec3::zero, [](Object& root, PinkRotating& p) {
    Object::Create("a", &root);
    Object::Create("b", &root);
    p.dirs = {2};
  });
  Run(25);
  EXPECT_THAT(spinner.childs[0]->rotation(), NearRotation(AngleAxis(45, vec3::up), 0.05f));
  EXPECT_THAT(spinner.childs[1]->rotation(), NearRotation(IdentityRotation(), 0.0f));
  EXPECT_TRUE(world.log().Contains("PinkRotating"));
}

// --- BallsRotating -------------------------------------------------------------------------

TEST_F(ObstacleTest, BallsRotatingSwingsEachBallAboutWorldZBetweenPlusAndMinus65Degrees) {
  auto& balls = Piece<BallsRotating>("balls", Vector3(0, 5, 0), [](Object& root, BallsRotating& b) {
    for (const char* name : {"a", "b", "c"}) Object::Create(name, &root);
    b.ballProgress = {0, -1};
  }, Euler(0, 30, 0));
  ASSERT_EQ(balls.balls.size(), 3u);
  EXPECT_EQ(balls.ballDir, (std::vector<int>{1, 1, 1}));
  const Quaternion still = balls.balls[2]->rotation();
  const std::vector<std::tuple<float, float, float>> samples = {
      // seconds, phase of ball 0, phase of ball 1
      {1.0f, 0.6f, -0.4f}, {5.0f / 3.0f, 1.0f, 0.0f}, {2.5f, 0.5f, 0.5f}, {10.0f / 3.0f, 0.0f, 1.0f}, {5.0f, -1.0f, 0.0f}};
  int frame = 0;
  for (const auto& [seconds, a, b] : samples) {
    const int target = static_cast<int>(std::lround(seconds / 0.02f));
    Run(target - frame);
    frame = target;
    SCOPED_TRACE(::testing::Message() << "at " << seconds << " s");
    EXPECT_NEAR(balls.ballProgress[0], a, 0.025f);
    EXPECT_NEAR(balls.ballProgress[1], b, 0.025f);
    EXPECT_THAT(balls.balls[0]->rotation(), NearRotation(Euler(0, 0, 65 * balls.ballProgress[0]), 0.01f));
    EXPECT_THAT(balls.balls[1]->rotation(), NearRotation(Euler(0, 0, 65 * balls.ballProgress[1]), 0.01f));
  }
  // More children than phases: the extra one stays as it was.
  EXPECT_THAT(balls.balls[2]->rotation(), NearRotation(still, 0.0f));
}

// --- PropelerObstacle ----------------------------------------------------------------------

TEST_F(ObstacleTest, PropelerTurnsItsPieceByItsRateAndCountsDown) {
  Object& blade = Object::Create("blade");
  auto& propeller = Piece<PropelerObstacle>("propeller", vec3::zero, [&](Object&, PropelerObstacle& p) {
    p.tr = &blade;
  });
  Run(50);
  EXPECT_THAT(blade.rotation(), NearRotation(AngleAxis(90, vec3::up), 0.05f));
  EXPECT_NEAR(propeller.timeToEnableCollider, 12, 1e-3f);
  // Without a piece it still counts down, on below zero.
  propeller.tr = nullptr;
  Run(700);
  EXPECT_NEAR(propeller.timeToEnableCollider, -2, 1e-3f);
}

struct KickCase {
  const char* name;
  float yaw;           // the propeller object's turn
  bool multiplyByRot;
  Vector3 kickDir;
  float armAfter;      // timeToEnableCollider
  bool controls;       // the walker's input switch
  float enterAt;       // seconds after the propeller was made
  std::optional<Vector3> kick;
};
void PrintTo(const KickCase& c, std::ostream* os) { *os << c.name; }

class PropelerKick : public ObstacleTest, public ::testing::WithParamInterface<KickCase> {};

TEST_P(PropelerKick, KicksOnlyWhenArmedAndTheControlsAreOn) {
  const KickCase& c = GetParam();
  Floor(0);
  Object& w = Walker(Vector3(0, 0, 0), c.controls);
  w.AddComponent<HitCounter>();
  auto& propeller = Piece<PropelerObstacle>("propeller", Vector3(20, 1, 0), [&](Object& root, PropelerObstacle& p) {
    auto& volume = root.AddComponent<BoxCollider>();
    volume.SetSize(Vector3(2, 2, 2));
    volume.SetTrigger(true);
    p.rotateDir = vec3::zero;
    p.kickDir = c.kickDir;
    p.multiplyByRot = c.multiplyByRot;
    p.timeToEnableCollider = c.armAfter;
  }, AngleAxis(c.yaw, vec3::up));
  Run(static_cast<int>(std::lround(c.enterAt / 0.02f)) - 1);
  propeller.object().SetPosition(Vector3(0, 1, 0));  // over the walker
  const auto push = NextPush(w, 0.5f);
  if (!c.kick) {
    EXPECT_FALSE(push) << "kicked " << ::testing::PrintToString(*push);
    EXPECT_EQ(w.GetComponent<HitCounter>()->hits, 0);
    return;
  }
  ASSERT_TRUE(push);
  EXPECT_THAT(*push, NearVec(*c.kick, 1e-3f));
  EXPECT_EQ(w.GetComponent<HitCounter>()->hits, 1);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PropelerKick,
    ::testing::Values(
        KickCase{"DefaultsUnturned", 0, true, {1, 0, 0}, 0, true, 0.1f, Vector3(0, 15, 15)},
        // Turned a quarter to the right: its right axis is -Z, the kick is no longer turned.
        KickCase{"TurnedWithTheObject", 90, true, {1, 0, 0}, 0, true, 0.1f, Vector3(15, 15, 0)},
        KickCase{"TurnedHalfway", 45, true, {1, 0, 0}, 0, true, 0.1f,
                 Vector3(15 * 0.70710678f, 15, 15 * 0.70710678f)},
        KickCase{"NotTurned", 90, false, {0, 0, -1}, 0, true, 0.1f, Vector3(0, 15, -15)},
        KickCase{"BeforeArming", 0, true, {1, 0, 0}, 13, true, 12, std::nullopt},
        KickCase{"OnceArmed", 0, true, {1, 0, 0}, 13, true, 13.02f, Vector3(0, 15, 15)},
        KickCase{"ControlsOff", 0, true, {1, 0, 0}, 0, false, 0.1f, std::nullopt}),
    [](const auto& info) { return std::string(info.param.name); });

// --- SlideUp and MoveTexture ---------------------------------------------------------------

TEST_F(ObstacleTest, SlideUpSlidesTheAvatarInsideAlongItsForwardAxisAndScrollsTheSlope) {
  Floor(0);
  // The slope's surface (a renderer) with the slide volume under it, turned to run along +X.
  Object& slope = Object::Create("slope");
  slope.SetEulerAngles(Vector3(0, 90, 0));
  slope.SetPosition(Vector3(3, 0, 0));
  slope.AddComponent<MeshRenderer>(MeshShape::Box);
  Object& volume = Object::Create("slide", &slope);
  volume.SetLocalPosition(Vector3(0, 1, 0));
  auto& box = volume.AddComponent<BoxCollider>();
  box.SetSize(Vector3(3, 2, 8));  // local: 8 along the slide, so -1..7 in world X
  box.SetTrigger(true);
  auto& slide = volume.AddComponent<SlideUp>();
  Object& w = Walker(Vector3(0, 0, 0));
  Run(5);
  ASSERT_EQ(slide.inRange.get(), &w);
  const float x0 = w.position().x;
  auto& surface = slope.GetComponent<MeshRenderer>()->material();
  const float offset0 = surface.mainTextureOffset.y;
  Run(25);
  EXPECT_NEAR(surface.mainTextureOffset.y - offset0, -0.18f * 0.5f, 1e-4f);
  EXPECT_NEAR(w.position().x - x0, 4.5f, 0.2f);  // 9 units per second
  EXPECT_NEAR(w.position().z, 0, 0.01f);
  // It slides until it is out of the volume, then stops.
  ASSERT_TRUE(RunUntil([&] { return !slide.inRange; }, 2));
  const float out = w.position().x;
  EXPECT_NEAR(out, 7.5f, 0.3f);
  Run(25);
  EXPECT_NEAR(w.position().x, out, 0.05f);
}

TEST_F(ObstacleTest, SlideUpIgnoresBodiesWithoutAMovementController) {
  Floor(0);
  Object& volume = TriggerBox("slide", Vector3(0, 1, 0), Vector3(4, 2, 4));
  auto& slide = volume.AddComponent<SlideUp>();
  Object& crate = BoxBody("crate", Vector3(0, 0.5f, 0), Vector3(1, 1, 1));
  Run(10);
  EXPECT_FALSE(slide.inRange);
  EXPECT_NEAR(crate.position().z, 0, 0.01f);
}

TEST_F(ObstacleTest, MoveTextureScrollsItsOwnMaterialOnly) {
  Material shared;
  shared.mainTexture = "Stripes";
  Object& a = Object::Create("belt");
  a.AddComponent<MeshRenderer>(MeshShape::Box, shared);
  auto& mover = a.AddComponent<MoveTexture>();
  mover.move = Vector2(0.5f, -1);
  Object& b = Object::Create("other");
  b.AddComponent<MeshRenderer>(MeshShape::Box, shared);
  Run(50);
  const Vector2 offset = a.GetComponent<MeshRenderer>()->material().mainTextureOffset;
  EXPECT_NEAR(offset.x, 0.5f, 1e-4f);
  EXPECT_NEAR(offset.y, -1, 1e-4f);
  EXPECT_EQ(b.GetComponent<MeshRenderer>()->material().mainTextureOffset, Vector2(0, 0));
}

// --- kinematic pieces push -----------------------------------------------------------------

TEST_F(ObstacleTest, ASwingingBarSweepsAStandingWalkerOffItsPlatform) {
  // A narrow walkway along X; the walker stands near its +Z edge.
  StaticBox("platform", Vector3(0, -0.5f, 0), Vector3(8, 1, 3));
  Object& w = Walker(Vector3(2.5f, 0, 0.8f));
  // A bar from the centre to beyond the edge, swinging a quarter turn, on a kinematic body.
  auto& swing = Piece<RotateObstacle>("swing", Vector3(0, 0, 0), [](Object& root, RotateObstacle& r) {
    root.AddComponent<Rigidbody>().SetKinematic(true);
    Object& bar = Object::Create("bar", &root);
    bar.SetLocalPosition(Vector3(3, 1, 0));
    bar.AddComponent<BoxCollider>().SetSize(Vector3(6, 1.5f, 0.4f));
    r.startRot = Vector3(0, 0, 0);
    r.endRot = Vector3(0, -120, 0);
    r.speed = 0.5f;
  });
  (void)swing;
  ASSERT_TRUE(RunUntil([&] { return w.position().y < -2; }, 4)) << "walker at " << ::testing::PrintToString(w.position());
}

}  // namespace
}  // namespace scramble::testing
