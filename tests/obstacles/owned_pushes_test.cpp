// Obstacles on peers in a room with the real avatar: the pieces that push only the locally owned
// networked avatar (the trigger bumper, the hazard), remote copies that no obstacle touches, the
// turning disc that carries the local avatar, and the moving and turning platforms that carry
// an avatar standing on them.

#include "ObstacleFixture.h"

#include "avatar/AvatarSim.h"
#include "obstacles/AddPlayerMomentum.h"
#include "obstacles/BounceCube.h"
#include "obstacles/BouncePart.h"
#include "obstacles/MovingBouncePart.h"
#include "obstacles/MovingCirclePlatform.h"
#include "obstacles/ObjectHitPlayer.h"
#include "obstacles/ObstacleContact.h"
#include "obstacles/PropelerObstacle.h"
#include "obstacles/RotateObstacle.h"
#include "obstacles/SlideUp.h"
#include "obstacles/SlimeSlowdown.h"

namespace scramble::testing {
namespace {

class OwnedPushTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_NO_FATAL_FAILURE(sim.StartRound()); }

  /// Peer i's own avatar (its owner's copy) and peer `on`'s copy of it.
  Object& Own(int i) { return *sim.In(i, [] { return AvatarSim::LocalAvatar(); }); }
  Object& CopyOf(int owner, int on) { return *sim.Avatar(on, owner); }
  WalkerController& WalkerOf(int i) { return *Own(i).GetComponent<WalkerController>(); }
  int Pushes(int i) { return sim.In(i, [] { return obstacles::PushesSoFar(); }); }

  /// Runs until peer i's avatar carries momentum; that momentum (the push it got on the ground).
  std::optional<Vector3> NextPush(int i, double seconds = 1) {
    WalkerController& w = WalkerOf(i);
    if (!sim.RunUntil([&] { return SqrMagnitude(w.momentum()) > 1e-8f; }, seconds)) return std::nullopt;
    return w.momentum();
  }
  /// Lets peer i's avatar stand still on the ground.
  void Settle(int i) {
    WalkerController& w = WalkerOf(i);
    ASSERT_TRUE(sim.RunUntil([&] { return w.isGrounded() && SqrMagnitude(w.momentum()) < 1e-8f; }, 5));
    sim.RunFor(0.3);
  }
  /// Puts peer i's avatar in a clear part of the floor, away from the others, and lets it stand.
  void SettleAway(int i) {
    sim.Teleport(i, kClear);
    WalkerController& w = WalkerOf(i);
    ASSERT_TRUE(sim.RunUntil([&] { return w.isGrounded() && SqrMagnitude(w.momentum()) < 1e-8f; }, 5));
    sim.RunFor(0.3);
  }
  /// A trigger box at a world position in peer i's round scene, with a T set up by `set`.
  template <class T>
  T& TriggerOn(int i, const Vector3& center, const Vector3& size, const std::function<void(T&)>& set = {}) {
    return sim.In(i, [&]() -> T& {
      Template t("piece", [&](Object& root) {
        auto& box = root.AddComponent<BoxCollider>();
        box.SetSize(size);
        box.SetTrigger(true);
        auto& c = root.AddComponent<T>();
        if (set) set(c);
      });
      return *Instantiate(t, center, IdentityRotation())->template GetComponent<T>();
    });
  }

  static constexpr Vector3 kClear{-10, 0.05f, 10};
  AvatarSim sim;
};

// --- ObjectHitPlayer -----------------------------------------------------------------------

struct HazardCase {
  const char* name;
  bool xAxis;
  float upForce, force;
  Vector3 bodyFromHazard;  // where the avatar stands relative to the hazard (horizontal)
  Vector3 push;
};
void PrintTo(const HazardCase& c, std::ostream* os) { *os << c.name; }

class ObjectHitPlayerPush : public OwnedPushTest, public ::testing::WithParamInterface<HazardCase> {};

TEST_P(ObjectHitPlayerPush, KnocksTheLocalAvatarAwayAlongOneWorldAxisAndUp) {
  const HazardCase& c = GetParam();
  ASSERT_NO_FATAL_FAILURE(Settle(0));
  const Vector3 hazard = Own(0).position() - c.bodyFromHazard + Vector3(0, 1, 0);
  for (int peer : {0, 1}) {
    TriggerOn<ObjectHitPlayer>(peer, hazard, Vector3(1.5f, 2, 1.5f), [&](ObjectHitPlayer& h) {
      h.xAxis = c.xAxis;
      h.upForce = c.upForce;
      h.force = c.force;
    });
  }
  const auto push = NextPush(0);
  ASSERT_TRUE(push);
  EXPECT_THAT(*push, NearVec(c.push, 1e-4f));
  EXPECT_TRUE(Own(0).GetComponent<PlayerNetManager>()->hitSound);  // "OnHit" arrived
  // Peer 1 sees the same hazard touch its copy of the avatar and leaves it alone.
  EXPECT_FALSE(CopyOf(0, 1).GetComponent<PlayerNetManager>()->hitSound);
  EXPECT_EQ(Pushes(0), 1);
  EXPECT_EQ(Pushes(1), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ObjectHitPlayerPush,
    ::testing::Values(HazardCase{"PlusX", true, 1, 13, {0.4f, 0, 0.2f}, {13, 13, 0}},
                      HazardCase{"MinusX", true, 1, 13, {-0.4f, 0, 0.2f}, {-13, 13, 0}},
                      HazardCase{"LevelOnX", true, 1, 13, {0, 0, 0.3f}, {-13, 13, 0}},
                      HazardCase{"MinusZ", false, 1, 13, {0.3f, 0, -0.4f}, {0, 13, -13}},
                      HazardCase{"PlusZ", false, 1, 13, {0.3f, 0, 0.4f}, {0, 13, 13}},
                      HazardCase{"LevelOnZ", false, 1, 13, {0.3f, 0, 0}, {0, 13, -13}},
                      HazardCase{"Scaled", true, 0.5f, 20, {0.4f, 0, 0}, {20, 10, 0}}),
    [](const auto& info) { return std::string(info.param.name); });

// --- BouncePart ----------------------------------------------------------------------------

struct BouncePartCase {
  const char* name;
  Vector3 bodyFromBumper;  // horizontal offset of the avatar from the bumper's centre
  float bumperHeight;      // the bumper's centre above the avatar's feet
  Vector3 push;
};
void PrintTo(const BouncePartCase& c, std::ostream* os) { *os << c.name; }

class BouncePartPush : public OwnedPushTest, public ::testing::WithParamInterface<BouncePartCase> {};

TEST_P(BouncePartPush, ThrowsTheLocalAvatarTowardsItsCentreAndUp) {
  const BouncePartCase& c = GetParam();
  ASSERT_NO_FATAL_FAILURE(Settle(0));
  const Vector3 centre = Own(0).position() - c.bodyFromBumper + Vector3(0, c.bumperHeight, 0);
  TriggerOn<BouncePart>(0, centre, Vector3(1.5f, 2.5f, 1.5f));
  auto& remote = TriggerOn<BouncePart>(1, centre, Vector3(1.5f, 2.5f, 1.5f));
  const auto push = NextPush(0);
  ASSERT_TRUE(push);
  EXPECT_THAT(*push, NearVec(c.push, 1e-4f));
  // The remote copy on peer 1 gets nothing and the bumper there does not stretch.
  sim.RunFor(0.2);
  EXPECT_EQ(Pushes(1), 0);
  EXPECT_EQ(sim.In(1, [&] { return remote.desiredScale; }), Vector3(1, 1, 1));
  EXPECT_EQ(sim.In(1, [&] { return remote.object().localScale(); }), Vector3(1, 1, 1));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, BouncePartPush,
    ::testing::Values(
        // From +X, level with the centre: -X and up, √2 × 10 long.
        BouncePartCase{"FromPlusX", {0.5f, 0, 0}, 1, {-10, 10, 0}},
        BouncePartCase{"FromMinusZ", {0, 0, -0.6f}, 1, {0, 10, 10}},
        // Height does not count: only the part across the body's up axis.
        BouncePartCase{"FromPlusXBelow", {0.5f, 0, 0}, 0.2f, {-10, 10, 0}},
        BouncePartCase{"Diagonal", {0.3f, 0, 0.3f}, 1, {-7.0710678f, 10, -7.0710678f}},
        // Right above the centre: straight up.
        BouncePartCase{"AboveTheCentre", {0, 0, 0}, 1, {0, 10, 0}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(OwnedPushTest, BouncePartStretchesAlongXForHalfASecondPerEntry) {
  ASSERT_NO_FATAL_FAILURE(Settle(0));
  auto& bumper = TriggerOn<BouncePart>(0, Own(0).position() + Vector3(-0.5f, 1, 0), Vector3(1.5f, 2.5f, 1.5f));
  Object& piece = bumper.object();
  ASSERT_TRUE(NextPush(0));
  auto scale = [&] { return sim.In(0, [&] { return piece.localScale(); }); };
  sim.RunFor(0.4);
  EXPECT_NEAR(scale().x, 1.5f, 0.01f);
  EXPECT_FLOAT_EQ(scale().y, 1);
  EXPECT_FLOAT_EQ(scale().z, 1);
  sim.RunFor(0.5);  // reset at 0.5 s, then 16 per second of easing back
  EXPECT_NEAR(scale().x, 1.0f, 0.01f);
}

TEST_F(OwnedPushTest, EachBouncePartEntrySchedulesItsOwnReset) {
  ASSERT_NO_FATAL_FAILURE(Settle(0));
  auto& bumper = TriggerOn<BouncePart>(0, Vector3(0, 50, 0), Vector3(1.5f, 1, 1.5f));
  auto desired = [&] { return sim.In(0, [&] { return bumper.desiredScale.x; }); };
  auto now = [&] { return sim.In(0, [] { return Time::time(); }); };
  // Two entries 0.3 s apart (the bumper is put around the avatar and taken away at once).
  auto enter = [&](int count) {
    sim.In(0, [&] { bumper.object().SetPosition(Own(0).position() + Vector3(0, 1, 0)); });
    EXPECT_TRUE(sim.RunUntil([&] { return Pushes(0) == count; }, 1));
    sim.In(0, [&] { bumper.object().SetPosition(Vector3(0, 50, 0)); });
    return now();
  };
  const float first = enter(1);
  sim.RunFor(0.3);
  enter(2);
  EXPECT_FLOAT_EQ(desired(), 1.5f);
  // The first entry's reset comes 0.5 s after it, although the second entry was only 0.2 s ago.
  ASSERT_TRUE(sim.RunUntil([&] { return now() >= first + 0.46f; }, 1));
  EXPECT_FLOAT_EQ(desired(), 1.5f);
  ASSERT_TRUE(sim.RunUntil([&] { return now() >= first + 0.54f; }, 1));
  EXPECT_FLOAT_EQ(desired(), 1.0f);
}

// --- remote copies -------------------------------------------------------------------------

TEST_F(OwnedPushTest, NoObstacleActsOnARemoteCopy) {
  ASSERT_NO_FATAL_FAILURE(Settle(0));
  ASSERT_NO_FATAL_FAILURE(Settle(1));
  sim.EnableControls(0);
  sim.EnableControls(1);
  // Peer 1 puts every kind of piece on its copy of peer 0's avatar.
  const Vector3 at = CopyOf(0, 1).position();
  TriggerOn<AddPlayerMomentum>(1, at + Vector3(0, 1, 0), Vector3(2, 2, 2));
  TriggerOn<SlimeSlowdown>(1, at + Vector3(0, 1, 0), Vector3(2, 2, 2));
  auto& slide = TriggerOn<SlideUp>(1, at + Vector3(0, 1, 0), Vector3(2, 2, 2));
  TriggerOn<PropelerObstacle>(1, at + Vector3(0, 1, 0), Vector3(2, 2, 2),
                              [](PropelerObstacle& p) { p.timeToEnableCollider = 0; });
  TriggerOn<ObjectHitPlayer>(1, at + Vector3(0, 1, 0), Vector3(2, 2, 2));
  TriggerOn<BouncePart>(1, at + Vector3(0, 1, 0), Vector3(2, 2, 2));
  sim.In(1, [&] {
    Object& cube = Object::Create("bumper");
    cube.SetPosition(at + Vector3(0, 1, 0.6f));
    cube.AddComponent<BoxCollider>().SetSize(Vector3(2, 2, 0.5f));
    cube.AddComponent<BounceCube>().fixedDir = Vector3(0, 1, 0);
  });
  sim.RunFor(1);
  EXPECT_EQ(Pushes(1), 0);
  EXPECT_FALSE(CopyOf(0, 1).GetComponent<PlayerNetManager>()->hitSound);
  EXPECT_FALSE(sim.In(1, [&] { return bool(slide.inRange); }));
  // Peer 0 had none of these pieces: its avatar stood still all along, and its copy on peer 1
  // is where the owner put it.
  EXPECT_EQ(Pushes(0), 0);
  EXPECT_LT(Distance(CopyOf(0, 1).position(), Own(0).position()), 0.05f);
}

// --- the turning disc ----------------------------------------------------------------------

class DiscTest : public OwnedPushTest {
 protected:
  static constexpr float kDiscTop = 0.5f;
  const Vector3 centre{8, 0, 8};

  /// A disc of radius 6 turning a quarter turn per second, on peer 0.
  MovingCirclePlatform& Disc() {
    return sim.In(0, [&]() -> MovingCirclePlatform& {
      Template t("Disc", [](Object& root) {
        auto& cylinder = root.AddComponent<CylinderCollider>();
        cylinder.SetRadius(6);
        cylinder.SetHeight(0.5f);
        auto& propeller = root.AddComponent<PropelerObstacle>();
        propeller.tr = &root;
        propeller.timeToEnableCollider = 1000;
        root.AddComponent<MovingCirclePlatform>();
      });
      Object* disc = Instantiate(t, centre + Vector3(0, kDiscTop - 0.25f, 0), IdentityRotation());
      return *disc->GetComponent<MovingCirclePlatform>();
    });
  }
  /// Puts peer 0's avatar on the disc at `radius` east of its centre and lets it land.
  void StandAt(float radius, float height = kDiscTop) {
    sim.Teleport(0, centre + Vector3(radius, height + 0.05f, 0));
    WalkerController& w = WalkerOf(0);
    ASSERT_TRUE(sim.RunUntil([&] { return w.isGrounded(); }, 2));
  }
  /// Angle (degrees, a turn about +Y, which takes +X towards -Z) of the avatar around the
  /// disc's centre; 0 is east.
  float AngleAround() {
    const Vector3 d = Own(0).position() - centre;
    return std::atan2(-d.z, d.x) * kRad2Deg;
  }
  float RadiusOf() {
    Vector3 d = Own(0).position() - centre;
    d.y = 0;
    return Magnitude(d);
  }
};

TEST_F(DiscTest, TakesItsTurningRateFromThePropelerAndFindsTheLocalAvatar) {
  MovingCirclePlatform& disc = Disc();
  EXPECT_FLOAT_EQ(disc.rotateSpeed, 0.25f);
  sim.RunFor(0.1);
  EXPECT_EQ(sim.In(0, [&] { return disc.p.get(); }), &Own(0));
}

TEST_F(DiscTest, CarriesAStandingAvatarAroundWithTheDisc) {
  Disc();
  ASSERT_NO_FATAL_FAILURE(StandAt(3));
  const float a0 = AngleAround();
  sim.RunFor(1);
  // A quarter turn, as the disc turns (the step along the tangent takes the rider slowly
  // outwards).
  EXPECT_NEAR(AngleAround() - a0, 90, 6);
  EXPECT_GT(RadiusOf(), 3);
  EXPECT_LT(RadiusOf(), 3.5f);
}

struct DiscCase {
  const char* name;
  float radius;
  bool onABox;
};
void PrintTo(const DiscCase& c, std::ostream* os) { *os << c.name; }

class DiscLeavesAlone : public DiscTest, public ::testing::WithParamInterface<DiscCase> {};

TEST_P(DiscLeavesAlone, DoesNotCarryOutsideItsRadiiOrOnAnotherPiece) {
  const DiscCase& c = GetParam();
  Disc();
  float height = kDiscTop;
  if (c.onABox) {
    sim.In(0, [&] {
      Object& box = Object::Create("crate");
      box.SetPosition(centre + Vector3(c.radius, kDiscTop + 0.25f, 0));
      box.AddComponent<BoxCollider>().SetSize(Vector3(2, 0.5f, 2));
    });
    height += 0.5f;
  }
  ASSERT_NO_FATAL_FAILURE(StandAt(c.radius, height));
  const Vector3 before = Own(0).position();
  sim.RunFor(1);
  const Vector3 after = Own(0).position();
  EXPECT_LT(Distance(Vector3(before.x, 0, before.z), Vector3(after.x, 0, after.z)), 0.02f);
}

INSTANTIATE_TEST_SUITE_P(Cases, DiscLeavesAlone,
                         ::testing::Values(DiscCase{"InsideTheInnerRadius", 0.9f, false},
                                           DiscCase{"BeyondTheOuterRadius", 5.3f, false},
                                           DiscCase{"OnABoxOnTheDisc", 3, true}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(DiscTest, CarriesAtExactlyTheOuterRadiusUntilTheRideTakesItBeyond) {
  Disc();
  ASSERT_NO_FATAL_FAILURE(StandAt(4.8f));
  // Put it at exactly 5 from the centre, still standing on the disc.
  sim.Teleport(0, centre + Vector3(5, Own(0).position().y - centre.y, 0));
  const Vector3 before = Own(0).position();
  sim.RunFor(0.5);
  auto flat = [](Vector3 v) { return Vector3(v.x, 0, v.z); };
  // Carried once, by the step of a point at radius 5 (2π × 5 × 0.25 × 0.02), to just beyond 5.
  EXPECT_NEAR(Distance(flat(Own(0).position()), flat(before)), 2 * 3.1415927f * 5 * 0.25f * 0.02f, 0.02f);
  EXPECT_GT(RadiusOf(), 5);
  const Vector3 beyond = Own(0).position();
  sim.RunFor(0.5);
  EXPECT_LT(Distance(flat(Own(0).position()), flat(beyond)), 0.01f);
}

TEST_F(DiscTest, DoesNotCarryAJumpingAvatar) {
  Disc();
  ASSERT_NO_FATAL_FAILURE(StandAt(3));
  sim.EnableControls(0);
  sim.InputOf(0).Tap(KeyCode::Space);
  WalkerController& w = WalkerOf(0);
  ASSERT_TRUE(sim.RunUntil([&] { return !w.isGrounded(); }, 0.5));
  const Vector3 before = Own(0).position();
  sim.RunFor(0.3);
  ASSERT_FALSE(w.isGrounded());
  const Vector3 after = Own(0).position();
  EXPECT_LT(Distance(Vector3(before.x, 0, before.z), Vector3(after.x, 0, after.z)), 0.02f);
}

// --- moving and turning platforms ----------------------------------------------------------

TEST_F(OwnedPushTest, AnAvatarStandingOnASlidingPlatformRidesAlong) {
  ASSERT_NO_FATAL_FAILURE(SettleAway(0));
  const Vector3 start = Own(0).position();
  auto& slider = sim.In(0, [&]() -> MovingBouncePart& {
    Template t("Lift", [](Object& root) {
      root.AddComponent<BoxCollider>().SetSize(Vector3(4, 0.5f, 4));
      root.AddComponent<Rigidbody>().SetKinematic(true);
      auto& m = root.AddComponent<MovingBouncePart>();
      m.minX = -100;
      m.maxX = 100;
      m.speed = 2;
    });
    return *Instantiate(t, start + Vector3(0, 0.25f, 0), IdentityRotation())->GetComponent<MovingBouncePart>();
  });
  sim.Teleport(0, start + Vector3(0, 0.55f, 0));
  WalkerController& w = WalkerOf(0);
  ASSERT_TRUE(sim.RunUntil([&] { return w.isGrounded(); }, 2));
  sim.RunFor(0.2);
  const float platform0 = sim.In(0, [&] { return slider.object().position().x; });
  const float avatar0 = Own(0).position().x;
  sim.RunFor(1);
  const float platform1 = sim.In(0, [&] { return slider.object().position().x; });
  EXPECT_NEAR(platform1 - platform0, 2, 0.05f);
  EXPECT_NEAR(Own(0).position().x - avatar0, platform1 - platform0, 0.05f);
}

TEST_F(OwnedPushTest, AnAvatarStandingOnATurningPlatformTurnsWithIt) {
  ASSERT_NO_FATAL_FAILURE(SettleAway(0));
  const Vector3 start = Own(0).position();
  const Vector3 pivot = start + Vector3(-2, 0.25f, 0);
  sim.In(0, [&] {
    Template t("Turntable", [](Object& root) {
      Object& deck = Object::Create("deck", &root);
      deck.SetLocalPosition(Vector3(2, 0, 0));
      deck.AddComponent<BoxCollider>().SetSize(Vector3(3, 0.5f, 3));
      root.AddComponent<Rigidbody>().SetKinematic(true);
      auto& r = root.AddComponent<RotateObstacle>();
      r.endRot = Vector3(0, 90, 0);
      r.speed = 0.5f;
      r.timeWaitOnEnd = 10;
    });
    Instantiate(t, pivot, IdentityRotation());
  });
  sim.Teleport(0, start + Vector3(0, 0.55f, 0));
  WalkerController& w = WalkerOf(0);
  ASSERT_TRUE(sim.RunUntil([&] { return w.isGrounded(); }, 2));
  sim.RunFor(2.2);  // the whole quarter turn (two seconds), then it rests
  const Vector3 d = Own(0).position() - pivot;
  // East of the pivot before, south of it now (a quarter turn about +Y).
  EXPECT_NEAR(d.x, 0, 0.25f);
  EXPECT_NEAR(d.z, -2, 0.25f);
  EXPECT_TRUE(w.isGrounded());
}

TEST_F(OwnedPushTest, AnAvatarBesideAMovingPlatformIsNotCarried) {
  ASSERT_NO_FATAL_FAILURE(SettleAway(0));
  const Vector3 start = Own(0).position();
  sim.In(0, [&] {
    Template t("Lift", [](Object& root) {
      root.AddComponent<BoxCollider>().SetSize(Vector3(2, 0.5f, 2));
      root.AddComponent<Rigidbody>().SetKinematic(true);
      auto& m = root.AddComponent<MovingBouncePart>();
      m.minX = -100;
      m.maxX = 100;
      m.useYCoords = false;
    });
    Instantiate(t, start + Vector3(0, 0.25f, 4), IdentityRotation());
  });
  sim.RunFor(1);
  EXPECT_LT(Distance(Own(0).position(), start), 0.02f);
}

}  // namespace
}  // namespace scramble::testing

// --- respawn -------------------------------------------------------------------------------

namespace scramble::testing {
namespace {

// A knock that sent the avatar over the edge used to come back with it: the respawned avatar
// flew off the checkpoint with the push (and the fall's speed) it had when it fell.
TEST_F(OwnedPushTest, ARespawnStartsWithoutTheMomentumOfTheFall) {
  ASSERT_NO_FATAL_FAILURE(Settle(0));
  auto* death = Own(0).GetComponent<PlayerDeathHandler>();
  const Vector3 spawn = death->nextSpawnPos;
  WalkerController& w = WalkerOf(0);
  sim.In(0, [&] { w.AddMomentum(Vector3(18, 6, -12)); });
  sim.Teleport(0, Vector3(0, course::kDeathHeight - 1, 0));
  ASSERT_TRUE(sim.RunUntil([&] { return Distance(Own(0).position(), spawn) < 0.5f; }, 2));
  EXPECT_LT(Magnitude(Vector3(w.momentum().x, 0, w.momentum().z)), 1e-4f);
  EXPECT_GT(w.momentum().y, -1.0f);  // at most a step of falling
  sim.RunFor(1);
  const Vector3 still = Own(0).position();
  EXPECT_LT(Distance(Vector3(still.x, 0, still.z), Vector3(spawn.x, 0, spawn.z)), 0.1f);
}

}  // namespace
}  // namespace scramble::testing
