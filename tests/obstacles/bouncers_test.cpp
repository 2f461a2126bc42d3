// Bumpers and sliding carriers through the real frame and physics: the solid bumper's pushes,
// hit effects and swell, and the to-and-fro slider's path with its pauses. The trigger bumper
// asks the room who owns a body and is tested on peers (owned_pushes_test.cpp).

#include "ObstacleFixture.h"

#include "obstacles/BounceCube.h"
#include "obstacles/MovingBouncePart.h"
#include "obstacles/ObstacleContact.h"

namespace scramble::testing {
namespace {

class BounceCubeTest : public ObstacleTest {
 protected:
  // A 2 x 2 x 1 bumper standing on the floor 2 units ahead of a walker at the origin.
  BounceCube& Bumper(const Vector3& fixedDir, float force, const Vector3& euler = vec3::zero) {
    Object& o = StaticBox("bumper", Vector3(0, 1, 2), Vector3(2, 2, 1));
    o.SetEulerAngles(euler);
    auto& cube = o.AddComponent<BounceCube>();
    cube.fixedDir = fixedDir;
    cube.force = force;
    cube.particle = HitEffectTemplate();
    return cube;
  }
  Object& RunningWalker(const Vector3& feet = vec3::zero) {
    Object& w = Walker(feet);
    w.AddComponent<HitCounter>();
    input().SetAxis("Vertical", 1);
    return w;
  }
};

struct FixedPushCase {
  const char* name;
  Vector3 fixedDir;
  float force;
  Vector3 bumperEuler;
  Vector3 push;
};
void PrintTo(const FixedPushCase& c, std::ostream* os) { *os << c.name; }

class BounceCubeFixedPush : public BounceCubeTest, public ::testing::WithParamInterface<FixedPushCase> {};

TEST_P(BounceCubeFixedPush, PushesAlongTheFixedDirectionInWorldAxesTimesFifteenTimesForce) {
  const FixedPushCase& c = GetParam();
  Floor(0);
  Bumper(c.fixedDir, c.force, c.bumperEuler);
  Object& w = RunningWalker();
  Run(3);
  const auto push = NextPush(w);
  ASSERT_TRUE(push);
  EXPECT_THAT(*push, NearVec(c.push, 1e-4f));
  EXPECT_EQ(w.GetComponent<HitCounter>()->hits, 1);
  EXPECT_EQ(obstacles::PushesSoFar(), 1);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, BounceCubeFixedPush,
    ::testing::Values(FixedPushCase{"Up", {0, 1, 0}, 2, {0, 0, 0}, {0, 30, 0}},
                      FixedPushCase{"BackAndUp", {0, 0.5f, -1}, 1, {0, 0, 0}, {0, 7.5f, -15}},
                      // The bumper's own turn does not turn the push.
                      FixedPushCase{"TurnedBumper", {0, 1, -1}, 1.5f, {0, 90, 0}, {0, 22.5f, -22.5f}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(BounceCubeTest, ComputedPushIsTheUnitVectorFromTheBumperToTheBodyTiltedUpWhateverTheForce) {
  Floor(0);
  BounceCube& cube = Bumper(vec3::zero, 5);
  Object& w = RunningWalker(Vector3(0.4f, 0, 0));
  Run(3);
  const auto push = NextPush(w);
  ASSERT_TRUE(push);
  // The body is where the physics left it when the contact was reported.
  const Vector3 expected = Normalized(w.position() - cube.object().position() + vec3::up);
  EXPECT_THAT(*push, NearVec(expected, 1e-4f));
  EXPECT_NEAR(Magnitude(*push), 1.0f, 1e-5f);
  EXPECT_LT(push->z, 0);  // away from the bumper
}

TEST_F(BounceCubeTest, HitEffectSitsBehindTheContactPointFacingAlongTheContactNormal) {
  Floor(0);
  BounceCube& cube = Bumper(Vector3(0, 1, 0), 1);
  auto& probe = Probe(cube.object(), "bumper");
  Object& w = RunningWalker();
  ASSERT_TRUE(NextPush(w));
  const std::vector<HitEffect*> effects = FindObjectsOfType<HitEffect>();
  ASSERT_EQ(effects.size(), 1u);
  ASSERT_FALSE(probe.last.contacts.empty());
  const ContactPoint& contact = probe.last.contacts.front();
  const Object& fx = effects[0]->object();
  EXPECT_THAT(fx.position(), NearVec(contact.point - contact.normal * 0.3f, 1e-4f));
  EXPECT_THAT(fx.forward(), NearVec(contact.normal, 1e-4f));
  // The walker came from -Z: the normal points from it into the bumper.
  EXPECT_GT(contact.normal.z, 0.9f);
}

TEST_F(BounceCubeTest, SwellsForAFifthOfASecondThenSettlesForHalfASecondWithoutSnapping) {
  Floor(0);
  BounceCube& cube = Bumper(Vector3(0, 1, 0), 1);
  Object& bumper = cube.object();
  const Vector3 rest = bumper.localScale();
  Object& w = RunningWalker();
  ASSERT_TRUE(NextPush(w));
  input().SetAxis("Vertical", 0);
  // Scale per frame from the contact frame on.
  std::vector<float> scale{bumper.localScale().x / rest.x};
  for (int i = 0; i < 50; ++i) {
    Run(1);
    scale.push_back(bumper.localScale().x / rest.x);
  }
  const auto peak = std::max_element(scale.begin(), scale.end());
  const float peakSeconds = 0.02f * static_cast<float>(peak - scale.begin());
  EXPECT_GE(peakSeconds, 0.16f);
  EXPECT_LE(peakSeconds, 0.22f);
  // Ten steps of 10 % of the way to 1.3.
  EXPECT_NEAR(*peak, 1.0f + 0.3f * (1 - std::pow(0.9f, 10.0f)), 0.012f);
  EXPECT_TRUE(std::is_sorted(scale.begin(), peak + 1));
  // The run ends 0.7 s after the contact (a step or so late for float time), near but not on rest.
  const float ended = scale[37];
  EXPECT_EQ(scale.back(), ended);
  EXPECT_NEAR(ended, 1.0f, 0.002f);
  EXPECT_NE(ended, 1.0f);
  EXPECT_LT(scale[34], scale[30]);  // still settling at 0.6 s
}

TEST_F(BounceCubeTest, TwoContactsATenthApartMakeTwoEffectsAndOverlappingSwells) {
  Floor(0);
  BounceCube& cube = Bumper(vec3::zero, 1);
  Object& first = RunningWalker(Vector3(-0.55f, 0, 0));
  Object& second = RunningWalker(Vector3(0.55f, 0, -0.7f));
  ASSERT_TRUE(RunUntil([&] { return first.GetComponent<HitCounter>()->hits == 1; }, 2));
  float single = 0;
  ASSERT_TRUE(RunUntil([&] { return second.GetComponent<HitCounter>()->hits == 1; }, 0.2f));
  single = cube.object().localScale().x;
  EXPECT_EQ(FindObjectsOfType<HitEffect>().size(), 2u);
  // The second run keeps swelling after the first has begun to settle.
  Run(7);
  EXPECT_GT(cube.object().localScale().x, single);
}

TEST_F(BounceCubeTest, WithoutBouncingTheBumperKeepsItsShape) {
  Floor(0);
  BounceCube& cube = Bumper(Vector3(0, 1, 0), 1);
  cube.bouncing = false;
  const Vector3 rest = cube.object().localScale();
  Object& w = RunningWalker();
  ASSERT_TRUE(NextPush(w));
  Run(10);
  EXPECT_EQ(cube.object().localScale(), rest);
}

TEST_F(BounceCubeTest, ABodyWithoutAMovementControllerIsIgnored) {
  Floor(0);
  BounceCube& cube = Bumper(Vector3(0, 1, 0), 1);
  const Vector3 rest = cube.object().localScale();
  Object& ball = SphereBody("ball", Vector3(0, 1, 0.5f));
  ball.AddComponent<HitCounter>();
  ball.GetComponent<Rigidbody>()->SetVelocity(Vector3(0, 0, 5));
  auto& probe = Probe(cube.object(), "bumper");
  ASSERT_TRUE(RunUntil([&] { return probe.collisions > 0; }, 1));
  Run(5);
  EXPECT_EQ(ball.GetComponent<HitCounter>()->hits, 0);
  EXPECT_TRUE(FindObjectsOfType<HitEffect>().empty());
  EXPECT_EQ(cube.object().localScale(), rest);
  EXPECT_EQ(obstacles::PushesSoFar(), 0);
}

// --- MovingBouncePart ----------------------------------------------------------------------

struct SliderCase {
  const char* name;
  float start;
  float minX, maxX, speed;
  float waitOnMin, waitOnMax;
  bool useY;
  std::vector<std::pair<float, float>> samples;  // (seconds, travelled coordinate)
};
void PrintTo(const SliderCase& c, std::ostream* os) { *os << c.name; }

class MovingBouncePartPath : public ObstacleTest, public ::testing::WithParamInterface<SliderCase> {};

TEST_P(MovingBouncePartPath, TravelsBetweenItsLimitsPausingAtTheEnds) {
  const SliderCase& c = GetParam();
  const Vector3 base(3, 4, 5);
  Vector3 start = base;
  (c.useY ? start.y : start.x) = c.start;
  auto& slider = Piece<MovingBouncePart>("slider", start, [&](Object&, MovingBouncePart& s) {
    s.minX = c.minX;
    s.maxX = c.maxX;
    s.speed = c.speed;
    s.waitTimeOnMin = c.waitOnMin;
    s.waitTimeOnMax = c.waitOnMax;
    s.useYCoords = c.useY;
  });
  Object& o = slider.object();
  int frame = 0;
  for (const auto& [seconds, expected] : c.samples) {
    const int target = static_cast<int>(std::lround(seconds / 0.02f));
    Run(target - frame);
    frame = target;
    const Vector3 p = o.localPosition();
    SCOPED_TRACE(::testing::Message() << c.name << " at " << seconds << " s");
    // Each turn at an end drops what the frame went beyond the limit: up to a frame late.
    EXPECT_NEAR(c.useY ? p.y : p.x, expected, 0.1f);
    // The other coordinates stay where they were.
    EXPECT_FLOAT_EQ(c.useY ? p.x : p.y, c.useY ? base.x : base.y);
    EXPECT_FLOAT_EQ(p.z, base.z);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, MovingBouncePartPath,
    ::testing::Values(
        SliderCase{"NoPauses", 0, -2, 2, 2, 0, 0, false, {{0.5f, 1}, {1.0f, 2}, {1.5f, 1}, {3.0f, -2}, {4.0f, 0}}},
        SliderCase{"OneSecondOnMax", 0, -2, 2, 2, 0, 1, false, {{1.0f, 2}, {1.5f, 2}, {2.0f, 2}, {2.5f, 1}, {4.0f, -2}}},
        SliderCase{"PauseOnMin", 2, -2, 2, 4, 0.5f, 0, false, {{1.0f, -2}, {1.4f, -2}, {1.5f, -2}, {2.0f, 0}}},
        // Placed beyond its upper limit: clamped there on the first moving frame, then back.
        SliderCase{"StartsOutside", 5, -2, 2, 2, 0, 0, false, {{0.02f, 2}, {0.52f, 1}}},
        SliderCase{"AlongY", 0, 0, 3, 1.5f, 0, 0, true, {{1.0f, 1.5f}, {2.0f, 3}, {3.0f, 1.5f}}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ObstacleTest, MovingBouncePartCapturesItsPlaceWhenMade) {
  Object& o = Object::Create("slider");
  o.SetLocalPosition(Vector3(-5, 1, 2));
  auto& slider = o.AddComponent<MovingBouncePart>();
  EXPECT_FLOAT_EQ(slider.x, -5);
  EXPECT_EQ(slider.defPos, Vector3(0, 1, 2));
  EXPECT_EQ(slider.dir, 1);
  EXPECT_FLOAT_EQ(slider.minX, -12.7f);
  EXPECT_FLOAT_EQ(slider.maxX, -3.4f);
  Run(1);
  EXPECT_NEAR(o.localPosition().x, -5 + 0.02f, 1e-5f);
}

}  // namespace
}  // namespace scramble::testing
