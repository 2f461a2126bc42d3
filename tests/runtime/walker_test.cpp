// The walker controller through the real physics: running, steps, ledges, edges, slopes,
// momentum, jumping, sounds, animation values, steering and the camera rig.

#include "PhysicsFixture.h"

#include "platform/animation.h"
#include "platform/movement.h"
#include "platform/touch.h"

#include <gmock/gmock.h>

#include <cmath>

namespace scramble::testing {
namespace {

// One bound on the distance between the two points, so a miss on any axis counts, and small misses
// on several axes add up.
MATCHER_P2(Near, expected, tolerance, "") { return Distance(arg, expected) <= tolerance; }

/// Counts the sound hooks.
class CountingAudio : public WalkerAudio {
 public:
  // Running totals that nothing resets: a test with several jumps compares against the sum so far.
  int jumps = 0, landings = 0, footsteps = 0;
  Vector3 landingVelocity{0};
  void OnJump(const Vector3&) override { ++jumps; }
  void OnLand(const Vector3& v) override {
    ++landings;
    landingVelocity = v;
  }
  void OnFootstep() override { ++footsteps; }
};

/// An input component whose switch is off: it answers nothing whatever the controls say.
class SwitchedOffInput : public WalkerInput {
 public:
  float GetHorizontalMovementInput() override { return 0; }
  float GetVerticalMovementInput() override { return 0; }
  bool IsJumpKeyPressed() override { return false; }
};

class WalkerTest : public PhysicsTest {
 protected:
  // The input component is a template parameter so that a test can put in its own WalkerInput
  // subclass while the rest of the walker stays the same.
  template <class Input = WalkerInput>
  Object& Walker(const Vector3& at, const std::string& name = "walker") {
    Object& w = Object::Create(name);
    // Placed before any component is attached, so none of them ever sees the object at another
    // position.
    w.SetPosition(at);
    w.AddComponent<Rigidbody>();
    w.AddComponent<CapsuleCollider>();
    w.AddComponent<GroundSensor>();
    w.AddComponent<Input>();
    w.AddComponent<WalkerController>();
    return w;
  }
  // Dereferences the lookup unchecked, so it may only be given an object that already has a
  // WalkerController.
  static WalkerController& Controller(Object& w) { return *w.GetComponent<WalkerController>(); }
  ScriptedInput& input() { return TouchControls::Scripted(); }

  /// Steps until `done` or `seconds` pass; returns whether `done` came true.
  bool RunUntil(const std::function<bool()>& done, float seconds) {
    // One pass is one physics step of 0.02 s, so a limit of 0.1 s allows 5 steps. The condition is
    // tested after the step: even one that already holds costs a step.
    for (int i = 0; i < static_cast<int>(seconds / 0.02f); ++i) {
      Run(1);
      if (done()) return true;
    }
    return false;
  }
  /// Highest height of `o` over the next `seconds`.
  float PeakHeight(Object& o, float seconds) {
    // Starting from the present height means a walker that only falls reports where it began, not
    // its first lower position.
    float peak = o.position().y;
    for (int i = 0; i < static_cast<int>(seconds / 0.02f); ++i) {
      Run(1);
      peak = std::max(peak, o.position().y);
    }
    return peak;
  }
};

TEST_F(WalkerTest, RunsAcrossAFloorAtItsMovementSpeedOnTheGround) {
  Floor(0);
  Object& w = Walker(Vector3(0, 0, 0));
  // A few steps without input let the walker settle and find the floor before its grounded state
  // is read.
  Run(5);
  EXPECT_TRUE(Controller(w).isGrounded());
  input().SetAxis("Vertical", 1);
  Seconds(1);
  // A speed of 7 covers 7 units in one second. The tolerance of 0.2 leaves room for one step of
  // travel, 7 * 0.02 = 0.14.
  EXPECT_NEAR(w.position().z, 7, 0.2f);
  EXPECT_NEAR(w.position().y, 0, 0.02f);
  EXPECT_NEAR(w.position().x, 0, 1e-3f);
  EXPECT_TRUE(Controller(w).isGrounded());
  EXPECT_THAT(Controller(w).velocity(), Near(Vector3(0, 0, 7), 1e-3f));
  input().SetAxis("Vertical", 0);
  Run(2);
  EXPECT_THAT(Controller(w).velocity(), Near(Vector3(0), 1e-3f)) << "stops at once without momentum";
}

struct SteerCase {
  const char* name;
  float cameraYaw;
  float horizontal, vertical;
  // Expected travel as a unit vector in world space. With the camera at yaw 90, forward input (+Z)
  // becomes +X and right input (+X) becomes -Z.
  Vector3 direction;
};

class Steering : public WalkerTest, public ::testing::WithParamInterface<SteerCase> {};

TEST_P(Steering, InputIsTurnedIntoTheCamerasHeading) {
  const SteerCase& c = GetParam();
  Floor(0);
  Object& w = Walker(Vector3(0, 0, 0));
  Object& rig = Object::Create("rig");
  rig.SetEulerAngles(Vector3(35, c.cameraYaw, 0));  // pitched down: heading is its yaw only
  Controller(w).cameraTransform = &rig;
  input().SetAxis("Horizontal", c.horizontal);
  input().SetAxis("Vertical", c.vertical);
  Seconds(0.5f);
  // The walker started at x = z = 0, so its position without the height is its displacement over
  // the ground.
  Vector3 moved = w.position() - Vector3(0, w.position().y, 0);
  EXPECT_THAT(Normalized(moved), Near(c.direction, 0.01f));
  // Half a second at 7 gives 3.5. If the two axes were added without limiting their length, the
  // diagonal case would reach about 4.95.
  EXPECT_NEAR(Magnitude(moved), 3.5f, 0.2f) << "diagonal input is no faster";
}

INSTANTIATE_TEST_SUITE_P(Table, Steering,
                         ::testing::Values(SteerCase{"ForwardFacingNorth", 0, 0, 1, {0, 0, 1}},
                                           SteerCase{"ForwardFacingEast", 90, 0, 1, {1, 0, 0}},
                                           SteerCase{"RightFacingEast", 90, 1, 0, {0, 0, -1}},
                                           SteerCase{"BackFacingSouth", 180, 0, -1, {0, 0, 1}},
                                           SteerCase{"DiagonalFacingNorth", 0, 1, 1,
                                                     Normalized(Vector3(1, 0, 1))}),
                         [](const auto& info) { return std::string(info.param.name); });

// The height is that of the box in the way, the ratio is what the ground sensor gets. A step of
// 0.3 appears with two ratios and opposite results, so the pair shows that the ratio decides.
struct StepCase {
  const char* name;
  float stepHeight;
  float stepHeightRatio;
  bool climbs;
};

class Steps : public WalkerTest, public ::testing::WithParamInterface<StepCase> {};

TEST_P(Steps, StepsLowerThanTheStepHeightAreClimbedAndHigherOnesBlock) {
  const StepCase& c = GetParam();
  Floor(0);
  // The box rests on the floor and spans z = 3 to 15. An unhindered run of 1.4 s covers 9.8 units,
  // so a walker that climbs is still on top when it is measured.
  StaticBox("step", Vector3(0, c.stepHeight / 2, 9), Vector3(10, c.stepHeight, 12));  // face at z = 3
  Object& w = Walker(Vector3(0, 0, 0));
  w.GetComponent<GroundSensor>()->stepHeightRatio = c.stepHeightRatio;
  Run(3);
  input().SetAxis("Vertical", 1);
  Seconds(1.4f);
  // Blocked: the capsule's lower cap rests against the step's edge, the feet stay below.
  if (c.climbs) {
    EXPECT_GT(w.position().z, 8);
    EXPECT_NEAR(w.position().y, c.stepHeight, 0.02f);
    EXPECT_TRUE(Controller(w).isGrounded());
  } else {
    EXPECT_LT(w.position().z, 3 - 0.3f) << "stopped at the step's face";
    // The walker's origin may stop between 2.49 and 2.7: half a unit short of the face when the
    // side of the capsule touches it, closer when the rounded cap reaches over the edge.
    EXPECT_GT(w.position().z, 3 - 0.5f - 0.01f);
    EXPECT_NEAR(w.position().y, 0, 0.02f);
  }
}

INSTANTIATE_TEST_SUITE_P(Table, Steps,
                         ::testing::Values(StepCase{"LowStep", 0.3f, 0.25f, true},
                                           StepCase{"StepAtTheLimit", 0.48f, 0.25f, true},
                                           StepCase{"KerbTooHigh", 0.8f, 0.25f, false},
                                           StepCase{"LowStepWithSmallRatio", 0.3f, 0.085f, false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(WalkerTest, JumpsOntoAOneUnitLedgeThatBlocksItOnFoot) {
  Floor(0);
  StaticBox("ledge", Vector3(0, 0.5f, 9), Vector3(10, 1, 12));  // face at z = 3, top at 1
  Object& w = Walker(Vector3(0, 0, 0));
  Run(3);
  input().SetAxis("Vertical", 1);
  Seconds(1);
  ASSERT_NEAR(w.position().z, 2.5f, 0.05f) << "blocked on foot";
  // Backs off about 2.1 units, to z = 0.4, for a run-up. Jumping at speed 10 against gravity 30,
  // the walker is about 1.65 high when it gets back to the face 0.3 s later, well clear of the top
  // at 1.
  input().SetAxis("Vertical", -1);
  Seconds(0.3f);
  input().SetAxis("Vertical", 1);
  input().Tap(KeyCode::Space);
  Seconds(1);
  EXPECT_GT(w.position().z, 4);
  EXPECT_NEAR(w.position().y, 1, 0.02f);
  EXPECT_TRUE(Controller(w).isGrounded());
}

TEST_F(WalkerTest, RunningOffAnEdgeFallsUnderGravityBelowTheDeathHeight) {
  StaticBox("platform", Vector3(0, -0.5f, 0), Vector3(10, 1, 10));  // ends at z = 5
  Object& w = Walker(Vector3(0, 0, 3));
  Run(3);
  input().SetAxis("Vertical", 1);
  // The edge is 2 units ahead, about 0.29 s of running, so the one-second limit only ends the test
  // early if the walker never leaves the ground.
  ASSERT_TRUE(RunUntil([&] { return !Controller(w).isGrounded(); }, 1));
  EXPECT_GT(w.position().z, 5) << "still standing while the feet are over the platform";
  Seconds(0.5f);
  // Half a second of falling gives -15. The tolerance covers one step of gravity more or less, 30
  // * 0.02 = 0.6.
  EXPECT_NEAR(Controller(w).velocity().y, -30 * 0.5f, 0.7f) << "gravity adds 30 units/s every second";
  // There is no floor under the platform. A fall of 25 units takes about 1.3 s, so 3 s is ample.
  ASSERT_TRUE(RunUntil([&] { return w.position().y < -25; }, 3));
  EXPECT_FALSE(Controller(w).isGrounded());
}

struct SlopeCase {
  const char* name;
  float degrees;
  bool slides;
};

class Slopes : public WalkerTest, public ::testing::WithParamInterface<SlopeCase> {};

TEST_P(Slopes, GroundSteeperThanTheSlopeLimitIsSlidOffAndCannotBeClimbed) {
  const SlopeCase& c = GetParam();
  Object& ramp = StaticBox("ramp", Vector3(0, 0, 0), Vector3(10, 1, 30));
  ramp.SetEulerAngles(Vector3(-c.degrees, 0, 0));  // rises towards +Z
  // The middle of the tilted upper face in world space, so the walker starts just above the
  // surface whatever the angle.
  Vector3 top = ramp.TransformPoint(Vector3(0, 0.5f, 0));
  Object& w = Walker(top + Vector3(0, 0.05f, 0));
  Run(10);
  // Taken after the settling steps, so the small drop onto the ramp is not counted as sliding or
  // climbing.
  float y0 = w.position().y;
  input().SetAxis("Vertical", 1);  // try to walk up
  bool slid = false;
  for (int i = 0; i < 50; ++i) {
    Run(1);
    // Remembers sliding from any step, because the state at the end of the second alone could miss
    // it.
    slid = slid || Controller(w).isSliding();
  }
  if (c.slides) {
    EXPECT_TRUE(slid);
    EXPECT_LT(w.position().y, y0 - 1);
    EXPECT_LT(w.position().z, top.z);
  } else {
    EXPECT_FALSE(slid);
    EXPECT_TRUE(Controller(w).isGrounded());
    // Climbing at an unchanged horizontal speed gains 7 * tan(20°), about 2.55 units, in the one
    // second of input.
    EXPECT_NEAR(w.position().y - y0, 7 * std::tan(c.degrees * kDeg2Rad), 0.1f)
        << "walks up keeping its horizontal speed";
  }
}

INSTANTIATE_TEST_SUITE_P(Table, Slopes,
                         ::testing::Values(SlopeCase{"Gentle", 20, false}, SlopeCase{"Steep", 60, true}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(WalkerTest, AnUpwardPushLiftsItAsHighAsTheMomentumAllows) {
  Floor(0);
  Object& w = Walker(Vector3(0, 0, 0));
  Run(3);
  Controller(w).AddMomentum(Vector3(0, 10, 0));
  float peak = PeakHeight(w, 1.5f);
  // The rise is v²/2g: a push of 10 against gravity 30 gives 100 / 60, about 1.67 units.
  EXPECT_NEAR(peak, 10.0f * 10 / (2 * 30), 0.15f);
  EXPECT_TRUE(Controller(w).isGrounded());
  EXPECT_NEAR(w.position().y, 0, 0.02f);
}

TEST_F(WalkerTest, ASidewaysPushOnTheGroundSlidesItUntilFrictionStopsIt) {
  Floor(0);
  Object& w = Walker(Vector3(0, 0, 0));
  Run(3);
  Controller(w).AddMomentum(Vector3(10, 0, 0));
  Seconds(1.5f);
  // The same formula with friction in place of gravity: losing 30 units/s every second, a push of
  // 10 is used up after a third of a second and about 1.67 units.
  EXPECT_NEAR(w.position().x, 10.0f * 10 / (2 * 30), 0.2f);
  EXPECT_THAT(Controller(w).momentum(), Near(Vector3(0), 1e-4f));
}

TEST_F(WalkerTest, AKnockIntoTheAirCarriesItWhileAirFrictionBarelyDampsIt) {
  Floor(0);
  Object& w = Walker(Vector3(0, 0, 0));
  Run(3);
  Controller(w).AddMomentum(Vector3(10, 10, 0));
  // The take-off has to be awaited first. The walker is still grounded right after the push, so
  // waiting for the landing alone could succeed at once.
  ASSERT_TRUE(RunUntil([&] { return !Controller(w).isGrounded(); }, 0.1f));
  ASSERT_TRUE(RunUntil([&] { return Controller(w).isGrounded(); }, 2));
  float flight = 2 * 10.0f / 30;
  // The flight lasts 2v/g, about 0.67 s. Undamped it would cover 6.67 units, and an air friction
  // of 0.5 takes off only about 0.11.
  EXPECT_NEAR(w.position().x, 10 * flight - 0.5f * 0.5f * flight * flight, 0.4f);
}

TEST_F(WalkerTest, AZoneThatPushesOnEntryKnocksTheWalkerUpAndForward) {
  // Like a push pad: a trigger whose component adds momentum to the walker that enters it.
  class PushPad : public Component {
   public:
    void OnTriggerEnter(Collider& other) override {
      Rigidbody* rb = other.attachedRigidbody();
      // Colliders without a body and bodies without a walker controller pass through without
      // effect.
      if (auto* walker = rb ? rb->GetComponent<WalkerController>() : nullptr) walker->AddMomentum(Vector3(0, 12, 3));
    }
  };
  Floor(0);
  TriggerBox("pad", Vector3(0, 1, 4), Vector3(4, 2, 1)).AddComponent<PushPad>();
  Object& w = Walker(Vector3(0, 0, 0));
  input().SetAxis("Vertical", 1);
  float peak = PeakHeight(w, 1.5f);
  // An upward push of 12 rises 144 / 60 = 2.4 units.
  EXPECT_GT(peak, 2);
  // Running alone covers 10.5 units in this time, so passing 11.5 needs the extra 3 units/s from
  // the pad.
  EXPECT_GT(w.position().z, 7 * 1.5f + 1) << "the pad's forward push adds to the run";
}

TEST_F(WalkerTest, JumpsOncePerPressWithABufferBeforeLanding) {
  Floor(0);
  Object& w = Walker(Vector3(0, 0, 0));
  CountingAudio& audio = w.AddComponent<CountingAudio>();
  Run(3);
  input().Hold(KeyCode::Space);
  // A jump lasts about 0.7 s, so 1.2 s leaves time for a second one if the held key were taken as
  // a new press.
  float peak = PeakHeight(w, 1.2f);
  // Take-off moves a full step at jump speed before gravity bites: a little above v²/2g.
  EXPECT_NEAR(peak, 10.0f * 10 / (2 * 30) + 10 * 0.02f / 2, 0.1f);
  EXPECT_EQ(audio.jumps, 1) << "holding the key does not bounce";
  EXPECT_EQ(audio.landings, 1);
  EXPECT_LT(audio.landingVelocity.y, -8);

  // The key has to come up before it can count as pressed again.
  input().Release(KeyCode::Space);
  Run(2);
  input().Tap(KeyCode::Space);
  Run(1);
  ASSERT_EQ(audio.jumps, 2);
  // Press again just before touching down: the jump comes on landing.
  ASSERT_TRUE(RunUntil([&] { return Controller(w).velocity().y < 0 && w.position().y < 0.5f; }, 2));
  input().Tap(KeyCode::Space);
  ASSERT_TRUE(RunUntil([&] { return audio.jumps == 3; }, 0.3f));
  // Two landings for three jumps: the early press waited for the second touchdown and did not fire
  // in mid-air.
  EXPECT_EQ(audio.landings, 2);
}

TEST_F(WalkerTest, AHeadBumpEndsTheRise) {
  Floor(0);
  StaticBox("ceiling", Vector3(0, 3, 0), Vector3(10, 1, 10));  // underside at 2.5
  Object& w = Walker(Vector3(0, 0, 0));
  Run(3);
  input().Tap(KeyCode::Space);
  float peak = PeakHeight(w, 0.3f);
  // In the open the same jump peaks at about 1.77, so a peak below 0.6 means the ceiling stopped
  // it.
  EXPECT_LT(peak, 0.6f);
  EXPECT_TRUE(RunUntil([&] { return Controller(w).isGrounded(); }, 0.5f));
}

TEST_F(WalkerTest, FootstepsFollowTheDistanceCoveredOnTheGround) {
  Floor(0);
  Object& w = Walker(Vector3(0, 0, 0));
  CountingAudio& audio = w.AddComponent<CountingAudio>();
  Run(3);
  input().SetAxis("Vertical", 1);
  Seconds(1.2f);
  // 1.2 s of running covers 8.4 units. The tolerance of one allows for the last, unfinished
  // stride.
  EXPECT_NEAR(audio.footsteps, 7 * 1.2f / audio.footstepDistance, 1);
  input().SetAxis("Vertical", 0);
  int before = audio.footsteps;
  Seconds(1);
  EXPECT_EQ(audio.footsteps, before);
}

TEST_F(WalkerTest, AnimationValuesFollowTheModelsAxesAndTheGroundedState) {
  Floor(0);
  Object& w = Walker(Vector3(0, 0, 0));
  Object& pivot = Object::Create("pivot", &w);
  WalkerController& c = Controller(w);
  c.model = &pivot;
  Run(3);
  // The skin model arrives later, with its animation controller.
  Animator& animator = Object::Create("skin", &pivot).AddComponent<Animator>();
  animator.AddFloat("HorizontalSpeed");
  animator.AddFloat("ForwardSpeed");
  animator.AddBool("IsGrounded");
  input().SetAxis("Horizontal", 1);
  Seconds(0.5f);
  // With the model turned to +X, the whole run lies on its forward axis: 7 forward and nothing
  // sideways.
  EXPECT_THAT(pivot.forward(), Near(vec3::right, 1e-3f)) << "the model turned to its travel";
  EXPECT_NEAR(c.forwardSpeed(), 7, 1e-3f);
  EXPECT_NEAR(c.horizontalSpeed(), 0, 1e-3f);
  EXPECT_NEAR(animator.GetFloat("ForwardSpeed"), 7, 1e-3f);
  EXPECT_NEAR(animator.GetFloat("HorizontalSpeed"), 0, 1e-3f);
  EXPECT_TRUE(animator.GetBool("IsGrounded"));

  c.model = nullptr;  // the body itself faces +Z: the run is sideways
  Run(1);
  EXPECT_NEAR(c.horizontalSpeed(), 7, 1e-3f);
  EXPECT_NEAR(c.forwardSpeed(), 0, 1e-3f);
  input().Tap(KeyCode::Space);
  // Three steps are enough to be off the floor and too few to have landed again.
  Run(3);
  EXPECT_FALSE(c.isGrounded());
  EXPECT_FALSE(animator.GetBool("IsGrounded"));
  // The animator that was found under the pivot goes on receiving values after the model is
  // cleared.
  EXPECT_NEAR(animator.GetFloat("HorizontalSpeed"), 7, 1e-3f);
}

TEST_F(WalkerTest, AnInputComponentThatAnswersNothingKeepsTheWalkerStill) {
  Floor(0);
  Object& w = Walker<SwitchedOffInput>(Vector3(0, 0, 0));
  input().SetAxis("Vertical", 1);
  // Both controls are held down, so a controller that read them past its input component would run
  // 7 units and jump.
  input().Hold(KeyCode::Space);
  Seconds(1);
  EXPECT_THAT(w.position(), Near(Vector3(0), 0.02f));
}

TEST_F(WalkerTest, TriggerTilesCarryNobodyButTheGroundProbeFindsThem) {
  Floor(-3);
  Object& tile = TriggerBox("tile", Vector3(0, -0.1f, 0), Vector3(2, 0.2f, 2));
  tile.SetTag("Tile");
  Object& w = Walker(Vector3(0, 0, 0));
  // The avatar's probe: from 1 unit above its position, 1.3 units straight down.
  RaycastHit hit;
  // Cast before any step has run, so the walker is still at y = 0. The ray reaches down to -0.3
  // and meets the tile's top at 0.
  ASSERT_TRUE(Physics::Raycast(w.position() + Vector3(0, 1, 0), vec3::down, hit, 1.3f));
  EXPECT_EQ(hit.object.get(), &tile);
  EXPECT_TRUE(hit.object->CompareTag("Tile"));
  Seconds(1.5f);
  EXPECT_NEAR(w.position().y, -3, 0.02f) << "fell through the trigger to the floor";
  EXPECT_TRUE(Controller(w).isGrounded());

  // The tile's top is now at -2.4 and the walker is set 0.1 above it. If the tile did not carry
  // it, it would end on the floor at -3 again.
  tile.SetPosition(Vector3(0, -2.5f, 0));  // made solid right under the feet' level
  tile.GetComponent<Collider>()->SetTrigger(false);
  w.SetPosition(Vector3(0, -2.3f, 0));
  Seconds(0.5f);
  EXPECT_NEAR(w.position().y, -2.4f, 0.02f) << "a solid tile carries it";
}

TEST_F(WalkerTest, ComponentsAddedInAnyOrderStillMakeAWalker) {
  Floor(0);
  Object& w = Object::Create("walker");
  // The controller comes first, before everything it works with, so a lookup made only at its own
  // creation would find nothing.
  w.AddComponent<WalkerController>();
  w.AddComponent<WalkerInput>();
  w.AddComponent<GroundSensor>();
  CapsuleCollider& capsule = w.AddComponent<CapsuleCollider>();
  w.AddComponent<Rigidbody>();
  input().SetAxis("Vertical", 1);
  Seconds(1);
  EXPECT_EQ(capsule.friction(), 0);
  EXPECT_NEAR(capsule.height(), 1.5f, 1e-5f) << "shaped by the sensor: floats a step height up";
  EXPECT_NEAR(w.position().z, 7, 0.2f);
  EXPECT_NEAR(w.position().y, 0, 0.02f);
  // No step ran while the walker was incomplete, so the missing parts were never reported.
  EXPECT_EQ(world.log().CountLevel(LogLevel::Error), 0);
}

TEST_F(WalkerTest, AWalkerWithoutABodyLogsOnceAndDoesNothing) {
  Object& w = Object::Create("broken");
  w.AddComponent<WalkerController>();
  Run(5);
  // Five steps but one message: the error is not repeated each step.
  EXPECT_EQ(world.log().CountLevel(LogLevel::Error), 1);
  EXPECT_TRUE(world.log().Contains("needs a Rigidbody and a GroundSensor"));
}

// --- camera rig -----------------------------------------------------------------------------

class FastCamera : public CameraController {
 public:
  float overrideSpeed = 40;
  void Awake() override {
    // The base class goes first, so nothing it does in Awake can overwrite the speed set after it.
    CameraController::Awake();
    cameraSpeed = overrideSpeed;
  }
};

TEST_F(WalkerTest, TheCameraRigTurnsAtItsSpeedWithinItsPitchLimits) {
  Object& rig = Object::Create("rig");
  rig.SetEulerAngles(Vector3(10, 30, 0));
  CameraController& cam = rig.AddComponent<CameraController>();
  EXPECT_NEAR(cam.pitch(), 10, 1e-3f);
  EXPECT_NEAR(cam.yaw(), 30, 1e-3f);
  cam.cameraSpeed = 100;
  input().SetAxis("Mouse X", 1);
  Seconds(0.5f);
  // From 30 degrees, half a second at 100 degrees per second ends at 80.
  EXPECT_NEAR(cam.yaw(), 80, 0.01f);
  EXPECT_THAT(rig.forward(), Near(Euler(10, 80, 0) * vec3::forward, 1e-4f));

  input().SetAxis("Mouse X", 0);
  input().SetAxis("Mouse Y", 1);  // look up, past the limit
  // Two seconds at 100 degrees per second would turn 200 degrees, so only the limit can stop the
  // pitch. Looking up is negative pitch.
  Seconds(2);
  EXPECT_NEAR(cam.pitch(), -cam.upperVerticalLimit, 1e-4f);
  EXPECT_GT(rig.forward().y, 0.8f);
}

TEST_F(WalkerTest, ASubclassMayReplaceTheCameraSpeedWhenCreated) {
  Object& rig = Object::Create("rig");
  FastCamera& cam = rig.AddComponent<FastCamera>();
  // Read before any step, so Awake must already have run inside AddComponent.
  EXPECT_EQ(cam.cameraSpeed, 40);
  input().SetAxis("Mouse X", -1);
  Seconds(1);
  // Turning 40 degrees left from 0 gives 320, not -40: the yaw is kept as a positive angle.
  EXPECT_NEAR(cam.yaw(), 320, 0.05f);
}

}  // namespace
}  // namespace scramble::testing
