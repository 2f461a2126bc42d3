// Bodies, colliders, triggers, contacts and ray casts through the real Bullet world.

#include "PhysicsFixture.h"

#include <gmock/gmock.h>

#include <cmath>
#include <functional>

namespace scramble::testing {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;
using ::testing::UnorderedElementsAre;

// Inclusive comparison, so a tolerance of 0 demands an exact match. A NaN position fails too,
// because a comparison with NaN is false.
MATCHER_P2(Near, expected, tolerance, "") {
  return Distance(arg, expected) <= tolerance;
}

// --- bodies ---------------------------------------------------------------------------------

using Bodies = PhysicsTest;

// Half a second is 25 fixed steps of 0.02 s. Velocity is updated before position, so the drop is
// 9.81 · 0.0004 · 325 = 1.275 and the ball should be at 1.725. The continuous formula ½gt² would
// give 1.774, which the tolerance of 0.01 rejects, so this test pins the step length and the
// integration order as well as gravity.
TEST_F(Bodies, ADynamicBodyFallsUnderGravityAndComesToRestOnAStaticFloor) {
  Floor(0);
  Object& ball = SphereBody("ball", Vector3(0, 3, 0));
  Seconds(0.5f);
  // Semi-implicit Euler over 25 steps: 3 - g dt² n(n+1)/2.
  EXPECT_NEAR(ball.position().y, 3 - 9.81f * 0.0004f * 25 * 26 / 2, 0.01f);
  Seconds(2);
  // At rest the centre sits one radius (0.5) above the floor's surface at 0. The velocity check
  // below rules out a ball that merely passes that height at this moment.
  EXPECT_NEAR(ball.position().y, 0.5f, 0.02f);
  EXPECT_NEAR(Magnitude(ball.GetComponent<Rigidbody>()->velocity()), 0, 0.05f);
}

TEST_F(Bodies, BallsMeetBoxesOnTheirFacesEdgesAndFromInside) {
  // A ramp turned 30 degrees about Z: a ball dropped on it rolls down its slope (-X, down).
  Object& ramp = StaticBox("ramp", Vector3(0, 0, 0), Vector3(20, 1, 4));
  // A positive turn about Z lifts the +X end, which makes -X the downhill side.
  ramp.SetEulerAngles({0, 0, 30});
  Object& roller = SphereBody("roller", Vector3(0, 3, 0));
  // A ball dropped just past the edge of a block catches the edge and falls off outwards.
  StaticBox("block", Vector3(30, 0, 0), Vector3(2, 2, 2));
  // The block's side face is at x = 31, so the centre is 0.2 outside it. That is less than the
  // radius of 0.5, so the ball can't drop past without touching the edge.
  Object& edge = SphereBody("edge", Vector3(31.2f, 3, 0));
  // A ball starting with its centre inside a wide slab is pushed out through the nearer face.
  StaticBox("slab", Vector3(-30, 0, 0), Vector3(6, 2, 6));
  // The slab's top is at y = 1. The centre is 0.4 below that face but 3 away from the side faces,
  // so the way out is up, ending at 1 + 0.5 = 1.5 with x unchanged.
  Object& sunk = SphereBody("sunk", Vector3(-30, 0.6f, 0));
  Seconds(1);
  EXPECT_LT(roller.position().x, -0.5f) << "rolled down the slope";
  EXPECT_GT(edge.position().x, 31.2f) << "pushed off the edge, away from the block";
  EXPECT_LT(edge.position().y, 1.0f) << "and fell past its top";
  EXPECT_NEAR(sunk.position().y, 1.5f, 0.05f) << "resting on the slab's top face";
  EXPECT_NEAR(sunk.position().x, -30, 0.05f);
}

// One row of the push table: a body of the given mass gets one push in the given mode and must
// have the listed velocity after a single step.
struct ImpulseCase {
  const char* name;
  float mass;
  Vector3 push;
  ForceMode mode;
  Vector3 velocity;  // expected right after the push
};

class Impulses : public PhysicsTest, public ::testing::WithParamInterface<ImpulseCase> {};

// Gravity is off and the body keeps its default drag of 0, so nothing but the push can change the
// velocity. The second half checks that the push is spent after one step: a force that stayed on
// would make the box run ahead of the expected position.
TEST_P(Impulses, APushChangesTheVelocityByTheExpectedAmountAndTheBodyCoastsAtIt) {
  const ImpulseCase& c = GetParam();
  Physics::SetGravity(Vector3(0));
  Object& box = BoxBody("box", Vector3(0, 5, 0), Vector3(1), c.mass);
  Rigidbody& rb = *box.GetComponent<Rigidbody>();
  rb.SetAngularDrag(0);
  rb.AddForce(c.push, c.mode);
  // A push takes effect in the next step, so the velocity is read after one step, not straight
  // after AddForce.
  Run(1);
  EXPECT_THAT(rb.velocity(), Near(c.velocity, 1e-4f));
  // Fifty more steps make 51 in all, or 1.02 s of travel, because the step that applies the push
  // already moves the body. For the two-kilogram impulse that is 1.5 · 1.02 = 1.53 units along Z.
  Seconds(1);
  // One second of coasting after the first step.
  EXPECT_THAT(box.position(), Near(Vector3(0, 5, 0) + c.velocity * 1.02f, 1e-3f));
}

// Impulse divides by mass (3 / 2 = 1.5) and VelocityChange does not. The two continuous modes are
// also scaled by the step: Force gives 100 / 2 · 0.02 = 1 and Acceleration gives 50 · 0.02 = 1
// whatever the mass.
INSTANTIATE_TEST_SUITE_P(
    Table, Impulses,
    ::testing::Values(ImpulseCase{"ImpulseOnOneKilogram", 1, {3, 0, 0}, ForceMode::Impulse, {3, 0, 0}},
                      ImpulseCase{"ImpulseOnTwoKilograms", 2, {0, 0, 3}, ForceMode::Impulse, {0, 0, 1.5f}},
                      ImpulseCase{"VelocityChangeIgnoresMass", 4, {0, 2, 0}, ForceMode::VelocityChange, {0, 2, 0}},
                      ImpulseCase{"ForceActsForOneStep", 2, {100, 0, 0}, ForceMode::Force, {1, 0, 0}},
                      ImpulseCase{"AccelerationIgnoresMass", 5, {50, 0, 0}, ForceMode::Acceleration, {1, 0, 0}}),
    [](const auto& info) { return std::string(info.param.name); });

// The spin follows from impulse over inertia: 3 / (1/6) = 18 rad/s. A pure torque must turn the
// box without shifting its centre, which the last check covers.
TEST_F(Bodies, ATorqueImpulseSpinsAUnitCubeAtImpulseOverInertia) {
  Physics::SetGravity(Vector3(0));
  Object& box = BoxBody("box", Vector3(0, 5, 0), Vector3(1), 1);
  Rigidbody& rb = *box.GetComponent<Rigidbody>();
  rb.SetAngularDrag(0);
  rb.AddTorque(Vector3(0, 0, 3), ForceMode::Impulse);
  Run(1);
  // A unit cube of 1 kg has inertia 1/6 about each axis.
  EXPECT_THAT(rb.angularVelocity(), Near(Vector3(0, 0, 18), 0.05f));
  // Five steps in total make 0.1 s, so the box has turned 18 · 0.1 = 1.8 rad, about 103 degrees.
  // That stays below 180, where the angle between two rotations would start to shrink again.
  Run(4);
  EXPECT_NEAR(Angle(box.rotation(), IdentityRotation()), 18 * 0.1f * kRad2Deg, 0.5f);
  EXPECT_THAT(box.position(), Near(Vector3(0, 5, 0), 1e-4f));
}

// Three bodies share one run, ten units apart so that they can't touch. There is no floor, so an
// axis that isn't held shows up as a fall.
TEST_F(Bodies, FrozenAxesDoNotMoveUnderGravityPushesOrTorques) {
  Physics::SetGravity(Vector3(0, -9.81f, 0));
  Object& hover = SphereBody("hover", Vector3(0, 5, 0));
  // Freezing Y alone must cancel gravity yet leave X free: at 1 unit per second the ball covers 1
  // unit in the second that follows.
  hover.GetComponent<Rigidbody>()->SetConstraints(RigidbodyConstraints::FreezePositionY);
  hover.GetComponent<Rigidbody>()->AddForce(Vector3(1, 0, 0), ForceMode::VelocityChange);

  Object& pinned = BoxBody("pinned", Vector3(10, 5, 0), Vector3(1));
  // Constraints are set before the pushes, so both impulses arrive at a body that is already held
  // on all axes.
  pinned.GetComponent<Rigidbody>()->SetConstraints(RigidbodyConstraints::FreezeAll);
  pinned.GetComponent<Rigidbody>()->AddForce(Vector3(5, 5, 5), ForceMode::Impulse);
  pinned.GetComponent<Rigidbody>()->AddTorque(Vector3(5, 5, 5), ForceMode::Impulse);

  Object& upright = BoxBody("upright", Vector3(20, 5, 0), Vector3(1));
  // With rotation alone frozen, the torque has no effect but gravity still does: fifty steps from
  // rest drop the box about 5 units, well below the limit of 1.
  upright.GetComponent<Rigidbody>()->SetConstraints(RigidbodyConstraints::FreezeRotation);
  upright.GetComponent<Rigidbody>()->AddTorque(Vector3(0, 0, 5), ForceMode::Impulse);

  Seconds(1);
  EXPECT_THAT(hover.position(), Near(Vector3(1, 5, 0), 1e-3f));
  EXPECT_THAT(pinned.position(), Near(Vector3(10, 5, 0), 1e-5f));
  EXPECT_TRUE(SameRotation(pinned.rotation(), IdentityRotation()));
  EXPECT_LT(upright.position().y, 1);  // falls
  EXPECT_TRUE(SameRotation(upright.rotation(), IdentityRotation()));
}

// Covers three ways to place a kinematic body: left alone it stays, MovePosition carries it
// through a step and pushes what is in the way, and a write to the object's position jumps it to
// the new place.
TEST_F(Bodies, AKinematicBodyFollowsItsObjectAndMovePositionAndPushesDynamicBodies) {
  Floor(0);
  Object& pusher = BoxBody("pusher", Vector3(-3, 0.5f, 0), Vector3(1));
  pusher.GetComponent<Rigidbody>()->SetKinematic(true);
  Object& crate = BoxBody("crate", Vector3(0, 0.5f, 0), Vector3(1));
  Seconds(0.5f);
  EXPECT_THAT(pusher.position(), Near(Vector3(-3, 0.5f, 0), 1e-5f)) << "no gravity on kinematic bodies";

  // Slide it along +X through the crate's place, half a unit per step... then a tenth.
  for (int i = 0; i < 60; ++i) {
    // The target is built from the current position, so a step has to follow each call before the
    // next target is computed. Sixty moves of 0.1 take the box from -3 to 3.
    pusher.GetComponent<Rigidbody>()->MovePosition(pusher.position() + Vector3(0.1f, 0, 0));
    Run(1);
  }
  EXPECT_THAT(pusher.position(), Near(Vector3(3, 0.5f, 0), 1e-4f));
  // The pusher's front face ends at x = 3.5, and a crate just touching it would have its centre at
  // 4. The bound of 3.4 leaves room for overlap but still fails a crate that was passed through,
  // since that one would remain near 0.
  EXPECT_GT(crate.position().x, 3.4f) << "the crate was pushed ahead of the kinematic box";

  // This goes through the object rather than through MovePosition, and must put the body exactly
  // there by the next step.
  pusher.SetPosition(Vector3(-10, 0.5f, 0));  // a script write teleports it
  Run(1);
  EXPECT_THAT(pusher.position(), Near(Vector3(-10, 0.5f, 0), 1e-5f));
}

// A kinematic body has no forces, so its velocity is derived from how far it moved in the step:
// 0.1 / 0.02 = 5 units per second. Other code may rely on that value, so it must be right for
// movement and for spin separately.
TEST_F(Bodies, AKinematicBodyMovesAtTheVelocityOfItsStepsAndSpinsOnlyWhileItTurns) {
  // Turned once, then carried along X: no spin, whatever the turn it holds. Then turned a
  // degree a step about Y while it moves on.
  Object& cart = BoxBody("cart", Vector3(0, 5, 0), Vector3(1));
  Rigidbody& rb = *cart.GetComponent<Rigidbody>();
  rb.SetKinematic(true);
  const Quaternion held = AngleAxis(30, Vector3(0.6f, 0.8f, 0));
  cart.SetRotation(held);
  // Lets the one-off turn be absorbed before measuring, so that its own change of rotation doesn't
  // count in the loop below.
  Run(2);
  for (int i = 0; i < 10; ++i) {
    rb.MovePosition(cart.position() + Vector3(0.1f, 0, 0));
    Run(1);
    EXPECT_THAT(rb.velocity(), Near(Vector3(5, 0, 0), 1e-3f)) << "step " << i;
    // Compared exactly, not with a tolerance: while the rotation is unchanged, rounding in the
    // held quaternion must not leak out as a small spin.
    EXPECT_EQ(rb.angularVelocity(), Vector3(0)) << "step " << i;
  }
  for (int i = 0; i < 10; ++i) {
    rb.MovePosition(cart.position() + Vector3(0.1f, 0, 0));
    // Multiplying from the left turns about the world's Y axis on top of the tilted pose. One
    // degree per 0.02 s is 50 degrees per second, about 0.873 rad/s, as checked below.
    rb.MoveRotation(AngleAxis(1, vec3::up) * cart.rotation());
    Run(1);
    EXPECT_THAT(rb.velocity(), Near(Vector3(5, 0, 0), 1e-3f)) << "step " << i;
    EXPECT_THAT(rb.angularVelocity(), Near(Vector3(0, kDeg2Rad * 50, 0), 1e-3f)) << "step " << i;
  }
  // Without a fresh MovePosition or MoveRotation the body has no movement for this step, so both
  // velocities must drop to zero rather than keep their last values.
  cart.SetPosition(cart.position());  // a script write to where it is: it stops
  Run(1);
  EXPECT_EQ(rb.velocity(), Vector3(0));
  EXPECT_EQ(rb.angularVelocity(), Vector3(0));
}

TEST_F(Bodies, AStandInTouchesOnlyBodiesAndItsContactWithAKinematicBodyCounts) {
  // Each stand-in overlaps the static floor, a static wall, a dynamic crate, a kinematic
  // door piece, the other stand-in and a trigger: only the crate and the door piece touch it.
  Floor(0);
  StaticBox("wall", Vector3(0, 1, 0), Vector3(0.2f, 2, 0.2f));
  TriggerBox("zone", Vector3(0, 1, 0), Vector3(3, 2, 3));
  Object& a = BoxBody("a", Vector3(0, 0.4f, 0), Vector3(1));
  Object& b = BoxBody("b", Vector3(0.5f, 0.4f, 0), Vector3(1));
  // SetStandIn alone is enough to make the body kinematic, as the isKinematic check further down
  // shows. Both are switched before the first step, so they are never simulated as dynamic bodies
  // at the start.
  for (Object* s : {&a, &b}) s->GetComponent<Rigidbody>()->SetStandIn(true);
  Object& door = BoxBody("door", Vector3(0, 1.2f, 0.8f), Vector3(1, 1, 0.8f));
  door.GetComponent<Rigidbody>()->SetKinematic(true);
  Object& crate = BoxBody("crate", Vector3(0, 1.2f, -0.8f), Vector3(1, 1, 0.8f));
  crate.GetComponent<Rigidbody>()->SetUseGravity(false);
  Probe(a, "a");
  Probe(door, "door");
  Run(2);
  EXPECT_TRUE(a.GetComponent<Rigidbody>()->isKinematic());
  EXPECT_THAT(journal, UnorderedElementsAre("a.CollisionEnter(door)", "a.CollisionEnter(crate)",
                                            "door.CollisionEnter(a)", "door.CollisionEnter(b)",
                                            "door.TriggerEnter(zone)"));
  EXPECT_THAT(a.position(), Near(Vector3(0, 0.4f, 0), 1e-5f)) << "nothing moves a stand-in";

  // Made dynamic, it is an ordinary body again: it lands on the floor.
  a.GetComponent<Rigidbody>()->SetKinematic(false);
  EXPECT_FALSE(a.GetComponent<Rigidbody>()->isStandIn());
  Seconds(1);
  // The box starts with its bottom 0.1 under the floor's surface. Ignoring the floor it would fall
  // away, so a height above 0.45 means the floor has pushed it up towards its rest height of 0.5.
  EXPECT_GT(a.position().y, 0.45f) << "held up by the floor";
}

// The order matters here: the body is made dynamic first, then pushed, with no step in between.
// The impulse must survive the switch.
TEST_F(Bodies, SwitchingOffKinematicLetsABodyFallAndTakesAnImpulseGivenInTheSameFrame) {
  Object& piece = BoxBody("piece", Vector3(0, 5, 0), Vector3(1), 2);
  Rigidbody& rb = *piece.GetComponent<Rigidbody>();
  rb.SetKinematic(true);
  Seconds(0.2f);
  EXPECT_THAT(piece.position(), Near(Vector3(0, 5, 0), 1e-5f));

  rb.SetKinematic(false);
  rb.AddForce(Vector3(0, 0, 3), ForceMode::Impulse);
  Run(1);
  // Mass 2 turns the impulse of 3 into 1.5. The negative Y velocity shows that gravity already
  // acted in the same step.
  EXPECT_NEAR(rb.velocity().z, 1.5f, 1e-4f);
  EXPECT_LT(rb.velocity().y, 0);
}

// Moving the object replaces the position but not the momentum. Ten steps at 1 unit per second
// cover 0.2 before the jump and another 0.2 after it, counted from the new x of 0.
TEST_F(Bodies, ScriptWritesTeleportADynamicBodyWhichKeepsItsVelocity) {
  Physics::SetGravity(Vector3(0));
  Object& ball = SphereBody("ball", Vector3(0, 0, 0));
  Rigidbody& rb = *ball.GetComponent<Rigidbody>();
  rb.SetVelocity(Vector3(1, 0, 0));
  Run(10);
  ball.SetPosition(Vector3(0, 10, 0));
  Run(10);
  EXPECT_THAT(ball.position(), Near(Vector3(0.2f, 10, 0), 1e-4f));
  // No step is run before the ray, so a position set through the body must reach the query world
  // at once.
  rb.SetPosition(Vector3(5, 5, 5));  // through the body: immediate for queries too
  EXPECT_TRUE(Physics::Raycast(Vector3(5, 10, 5), vec3::down, 10));
}

// The root has the body but no collider, and the arm has the collider but no body. The shape must
// attach to the nearest body above it and keep its offset of 2 along X while the root moves.
TEST_F(Bodies, CollidersOnChildObjectsMoveWithTheirBody) {
  Physics::SetGravity(Vector3(0));
  Object& root = Object::Create("root");
  Rigidbody& rb = root.AddComponent<Rigidbody>();
  Object& arm = Object::Create("arm", &root);
  arm.SetLocalPosition(Vector3(2, 0, 0));
  arm.AddComponent<SphereCollider>().SetRadius(0.5f);
  rb.SetVelocity(Vector3(0, 0, 1));
  Seconds(1);
  RaycastHit hit;
  ASSERT_TRUE(Physics::Raycast(Vector3(2, 10, 1), vec3::down, hit));
  // A hit names two different objects here: the collider's own object, and the body that collider
  // belongs to, which lives on the parent.
  EXPECT_EQ(hit.object.get(), &arm);
  EXPECT_EQ(hit.rigidbody.get(), &rb);
  EXPECT_EQ(arm.GetComponent<Collider>()->attachedRigidbody(), &rb);
  EXPECT_NEAR(hit.point.y, 0.5f, 1e-3f);
}

// Disabling a body takes away its motion but not its shapes, which remain hittable without a body.
// The floor at -10 is far enough down not to stop the fall during the test.
TEST_F(Bodies, ABodyThatGoesAwayLeavesItsCollidersBehindAsStaticOnes) {
  Floor(-10);
  Object& ball = SphereBody("ball", Vector3(0, 5, 0));
  Run(10);
  float y = ball.position().y;
  ball.GetComponent<Rigidbody>()->SetEnabled(false);
  Seconds(0.5f);
  // Exact equality is intended: a static object must not be written to at all, not even with a
  // rounded copy of its own position.
  EXPECT_EQ(ball.position().y, y) << "no longer falls";
  RaycastHit hit;
  ASSERT_TRUE(Physics::Raycast(Vector3(0, 10, 0), vec3::down, hit));
  EXPECT_EQ(hit.object.get(), &ball);
  EXPECT_FALSE(hit.rigidbody);
  ball.GetComponent<Rigidbody>()->SetEnabled(true);
  Seconds(0.2f);
  // Ten steps from rest already drop the ball 9.81 · 0.0004 · 55 = 0.216, so the margin of 0.1
  // holds even if the body starts again with no velocity.
  EXPECT_LT(ball.position().y, y - 0.1f) << "falls again";
}

// Eight bad calls are made and each must log one error. One NaN that got through would spread to
// the position at the next step and stay there, so the check comes after five steps and not
// directly after the calls.
TEST_F(Bodies, BadValuesAreRefusedWithAnErrorAndChangeNothing) {
  Physics::SetGravity(Vector3(0));
  Object& ball = SphereBody("ball", Vector3(0, 0, 0));
  Rigidbody& rb = *ball.GetComponent<Rigidbody>();
  const float nan = std::nanf("");
  rb.SetMass(-1);
  rb.SetMass(nan);
  rb.AddForce(Vector3(nan, 0, 0), ForceMode::Impulse);
  rb.AddTorque(Vector3(0, kInfinity, 0));
  rb.SetVelocity(Vector3(nan));
  rb.MovePosition(Vector3(nan));
  ball.GetComponent<SphereCollider>()->SetRadius(-2);
  // The zero gravity set at the start must survive this call, otherwise the ball would not still
  // be at the exact origin.
  Physics::SetGravity(Vector3(0, nan, 0));
  Run(5);
  EXPECT_EQ(rb.mass(), 1);
  // A tolerance of 0 makes this an exact comparison, which a NaN would fail as well.
  EXPECT_THAT(ball.position(), Near(Vector3(0), 0));
  EXPECT_EQ(ball.GetComponent<SphereCollider>()->radius(), 0.5f);
  EXPECT_EQ(world.log().CountLevel(LogLevel::Error), 8);
}

// Table of one bad value per setting. The comparisons are made against the defaults, so changing a
// default such as the friction of 0.6 breaks the row for it.
TEST_F(Bodies, EverySettingRefusesValuesOutsideItsRangeKeepsItsValueAndSaysWhy) {
  const float nan = std::nanf("");
  Object& o = Object::Create("shapes");
  auto& capsule = o.AddComponent<CapsuleCollider>();
  auto& cylinder = o.AddComponent<CylinderCollider>();
  auto& box = o.AddComponent<BoxCollider>();
  auto& body = o.AddComponent<Rigidbody>();
  // The closures refer to the local components, which must outlive the table. Some rows give the
  // full message and others just its beginning.
  struct Case {
    std::function<void()> set;
    std::function<bool()> unchanged;
    const char* logged;
  };
  const Case cases[] = {
      {[&] { capsule.SetRadius(0); }, [&] { return capsule.radius() == 0.5f; },
       "CapsuleCollider.SetRadius: the radius must be a finite value above 0; the old one was kept"},
      {[&] { capsule.SetHeight(kInfinity); }, [&] { return capsule.height() == 2.0f; },
       "CapsuleCollider.SetHeight: the height must be a finite value above 0"},
      {[&] { capsule.SetDirection(3); }, [&] { return capsule.direction() == 1; },
       "CapsuleCollider.SetDirection: the axis must be 0 (X), 1 (Y) or 2 (Z)"},
      {[&] { cylinder.SetRadius(nan); }, [&] { return cylinder.radius() == 0.5f; },
       "CylinderCollider.SetRadius: the radius must be a finite value above 0"},
      {[&] { cylinder.SetHeight(-1); }, [&] { return cylinder.height() == 1.0f; },
       "CylinderCollider.SetHeight: the height must be a finite value above 0"},
      {[&] { cylinder.SetDirection(-1); }, [&] { return cylinder.direction() == 1; },
       "CylinderCollider.SetDirection"},
      {[&] { box.SetSize(Vector3(1, nan, 1)); }, [&] { return box.size() == Vector3(1); },
       "BoxCollider.SetSize: the size must be finite"},
      {[&] { box.SetCenter(Vector3(kInfinity, 0, 0)); }, [&] { return box.center() == Vector3(0); },
       "Collider.SetCenter: the centre must be finite"},
      {[&] { box.SetFriction(-0.1f); }, [&] { return box.friction() == 0.6f; },
       "Collider.SetFriction: friction must be a finite value of 0 or more"},
      {[&] { box.SetBounciness(nan); }, [&] { return box.bounciness() == 0.0f; },
       "Collider.SetBounciness: bounciness must be a finite value of 0 or more"},
      {[&] { body.SetMass(0); }, [&] { return body.mass() == 1.0f; },
       "Rigidbody.SetMass: the mass must be a finite value of 0.0001 or more"},
      {[&] { body.SetDrag(-2); }, [&] { return body.drag() == 0.0f; },
       "Rigidbody.SetDrag: drag must be a finite value of 0 or more"},
      {[&] { Physics::SetGravity(Vector3(0, nan, 0)); }, [&] { return Physics::gravity() == Vector3(0, -9.81f, 0); },
       "Physics::SetGravity: gravity must be finite"},
  };
  for (const Case& c : cases) {
    c.set();
    EXPECT_TRUE(c.unchanged()) << c.logged;
    EXPECT_TRUE(world.log().Contains(LogLevel::Error, c.logged)) << c.logged;
  }
  // Accepted values are taken.
  capsule.SetRadius(0.25f);
  cylinder.SetHeight(0.1f);
  // 1e-4 is the lowest mass accepted, so this checks that the limit itself is still inside the
  // range.
  body.SetMass(1e-4f);
  EXPECT_EQ(capsule.radius(), 0.25f);
  EXPECT_EQ(cylinder.height(), 0.1f);
  EXPECT_EQ(body.mass(), 1e-4f);
}

// --- triggers -------------------------------------------------------------------------------

using Triggers = PhysicsTest;

// The ball covers 0.1 per step. Its surface meets the zone after 3.75 units and leaves it after
// 6.25, so both events fall well inside the 150 steps, which carry it 15 units.
TEST_F(Triggers, ABodyPassingThroughATriggerGetsOneEnterAndOneExitOnBothSides) {
  Physics::SetGravity(Vector3(0));
  Object& zone = TriggerBox("zone", Vector3(0, 0, 0), Vector3(2, 2, 2));
  Probe(zone, "zone");
  Object& ball = SphereBody("ball", Vector3(-5, 0, 0), 0.25f);
  Probe(ball, "ball");
  ball.GetComponent<Rigidbody>()->SetVelocity(Vector3(5, 0, 0));

  std::vector<Journal> phases;
  for (int i = 0; i < 150; ++i) {
    Run(1);
    // Keeps one entry for each step that produced calls. Two entries in total prove that both
    // sides are told in the same step and that nothing is repeated while the ball is inside.
    if (!journal.empty()) phases.push_back(Take());
  }
  ASSERT_EQ(phases.size(), 2u);
  EXPECT_THAT(phases[0], UnorderedElementsAre("zone.TriggerEnter(ball)", "ball.TriggerEnter(zone)"));
  EXPECT_THAT(phases[1], UnorderedElementsAre("zone.TriggerExit(ball)", "ball.TriggerExit(zone)"));
}

// The shape sits on a child and the body on its parent. Both objects get the call, once each, and
// both calls name the zone's object as the other side.
TEST_F(Triggers, CallsReachTheComponentsOfTheCollidersObjectAndOfItsBodysObject) {
  Physics::SetGravity(Vector3(0));
  Object& zone = TriggerBox("zone", Vector3(0, 0, 0), Vector3(4, 4, 4));
  Object& avatar = Object::Create("avatar");
  avatar.SetPosition(Vector3(0, 0, 0));
  avatar.AddComponent<Rigidbody>();
  Probe(avatar, "avatar");
  Object& feet = Object::Create("feet", &avatar);
  feet.AddComponent<SphereCollider>();
  Probe(feet, "feet");
  (void)zone;
  Run(1);
  EXPECT_THAT(Take(), UnorderedElementsAre("avatar.TriggerEnter(zone)", "feet.TriggerEnter(zone)"));
}

// The scoop spans 0.25 to 1.75 ahead of the cart's centre, so it overlaps the cart's own box by
// 0.25. Colliders of one body must be left out, or the cart would report itself from the first
// step.
TEST_F(Triggers, ATriggerRidingOnABodyReportsWhatItSweepsButNeverItsOwnBody) {
  Physics::SetGravity(Vector3(0));
  Object& cart = BoxBody("cart", Vector3(-6, 0, 0), Vector3(1));
  cart.GetComponent<Rigidbody>()->SetKinematic(true);
  Object& scoop = Object::Create("scoop", &cart);
  scoop.SetLocalPosition(Vector3(1, 0, 0));
  auto& zone = scoop.AddComponent<BoxCollider>();
  zone.SetSize(Vector3(1.5f));
  zone.SetTrigger(true);
  Probe(cart, "cart");
  StaticBox("post", Vector3(0, 0, 0), Vector3(0.5f));       // on the path
  StaticBox("bystander", Vector3(0, 0, 3), Vector3(0.5f));  // off it
  // Two quiet steps come first, because a false overlap with the cart's own box would be reported
  // right at the start.
  Run(2);
  EXPECT_THAT(Take(), IsEmpty()) << "the cart's own box is no overlap";
  for (int i = 0; i < 80; ++i) {
    // Eighty moves of 0.15 carry the cart from -6 to 6. The scoop reaches the post when the cart
    // is at -2 and has left it once the cart passes 0; the bystander at z = 3 is outside its width
    // of 1.5.
    cart.GetComponent<Rigidbody>()->MovePosition(cart.position() + Vector3(0.15f, 0, 0));
    Run(1);
  }
  EXPECT_EQ(zone.attachedRigidbody(), cart.GetComponent<Rigidbody>());
  Journal calls = Take();
  // The order is checked too. The calls arrive at the cart, whose body owns the scoop. The cart's
  // solid box also passes through the post, but kinematic against static gives no collision calls.
  EXPECT_THAT(calls, ::testing::ElementsAre("cart.TriggerEnter(post)", "cart.TriggerExit(post)"));
}

// A trigger needs a body on at least one side of a pair. Two shapes without one are ignored even
// when they overlap completely.
TEST_F(Triggers, TwoStaticCollidersNeverReportEachOther) {
  Object& zone = TriggerBox("zone", Vector3(0, 0, 0), Vector3(4, 4, 4));
  Probe(zone, "zone");
  StaticBox("wall", Vector3(0, 0, 0), Vector3(1));
  Seconds(0.2f);
  EXPECT_THAT(Take(), IsEmpty());
}

// One way for an overlap to end. The function acts on one side, and the list holds the calls that
// must follow from it.
struct EndCase {
  const char* name;
  std::function<void(Object& zone, Object& ball)> act;
  std::vector<std::string> calls;  // what the act produces, before or at the next step
};

class TriggerEnds : public PhysicsTest, public ::testing::WithParamInterface<EndCase> {};

// The journal is emptied once the enter calls are confirmed. Calls made during the act itself and
// calls made in the next three steps are then collected together, so the table doesn't fix which
// of the two moments applies.
TEST_P(TriggerEnds, AnOverlapEndsWithOneExitWhenEitherSideGoesAway) {
  Physics::SetGravity(Vector3(0));
  Object& zone = TriggerBox("zone", Vector3(0, 0, 0), Vector3(4, 4, 4));
  Probe(zone, "zone");
  Object& ball = SphereBody("ball", Vector3(0, 0, 0));
  Probe(ball, "ball");
  Run(2);
  ASSERT_THAT(Take(), UnorderedElementsAre("zone.TriggerEnter(ball)", "ball.TriggerEnter(zone)"));

  GetParam().act(zone, ball);
  Run(3);
  // The strings are turned into matchers because the list is known only at run time and the order
  // of the calls is left open.
  std::vector<::testing::Matcher<std::string>> expected(GetParam().calls.begin(), GetParam().calls.end());
  EXPECT_THAT(Take(), ::testing::UnorderedElementsAreArray(expected));
}

// A side that is destroyed or hidden takes its probe with it and hears nothing, so those two rows
// expect one call. If just the collider goes, both probes are still there to be told. Switching
// the trigger flag off ends the overlap and starts a solid contact between the same pair, which
// gives four calls.
INSTANTIATE_TEST_SUITE_P(
    Table, TriggerEnds,
    ::testing::Values(
        EndCase{"TriggerColliderDisabled",
                [](Object& zone, Object&) { zone.GetComponent<Collider>()->SetEnabled(false); },
                {"zone.TriggerExit(ball)", "ball.TriggerExit(zone)"}},
        EndCase{"TriggerObjectDestroyed", [](Object& zone, Object&) { Destroy(&zone); },
                {"ball.TriggerExit(zone)"}},
        EndCase{"BodyColliderDestroyed", [](Object&, Object& ball) { Destroy(ball.GetComponent<Collider>()); },
                {"zone.TriggerExit(ball)", "ball.TriggerExit(zone)"}},
        EndCase{"BodyObjectHidden", [](Object&, Object& ball) { ball.SetActive(false); },
                {"zone.TriggerExit(ball)"}},
        EndCase{"TriggerSwitchedOff",
                [](Object& zone, Object&) { zone.GetComponent<Collider>()->SetTrigger(false); },
                {"zone.TriggerExit(ball)", "ball.TriggerExit(zone)", "zone.CollisionEnter(ball)",
                 "ball.CollisionEnter(zone)"}}),
    [](const auto& info) { return std::string(info.param.name); });

// Neither object moves, so the second enter can come only from the pair being found afresh. The
// ball has no probe, which is why a single call is expected.
TEST_F(Triggers, AReenabledTriggerReportsTheOverlapAgain) {
  Physics::SetGravity(Vector3(0));
  Object& zone = TriggerBox("zone", Vector3(0, 0, 0), Vector3(4, 4, 4));
  Probe(zone, "zone");
  SphereBody("ball", Vector3(0, 0, 0));
  Run(2);
  zone.GetComponent<Collider>()->SetEnabled(false);
  Run(2);
  // Throws away the first enter and the exit caused by disabling, so that what follows is from the
  // second enabling alone.
  Take();
  zone.GetComponent<Collider>()->SetEnabled(true);
  Run(2);
  EXPECT_THAT(Take(), ElementsAre("zone.TriggerEnter(ball)"));
}

// --- contacts -------------------------------------------------------------------------------

using Contacts = PhysicsTest;

// After landing the ball lies on the floor for the rest of the two seconds, and that continued
// contact must not produce further enter calls. The stored collision is then read from both sides,
// which must mirror each other.
TEST_F(Contacts, ADroppedBallReportsOneCollisionEnterWithPointsAndNormalsOnEachSide) {
  Object& floor = Floor(0);
  PhysicsProbe& floorProbe = Probe(floor, "floor");
  Object& ball = SphereBody("ball", Vector3(0, 3, 0));
  PhysicsProbe& ballProbe = Probe(ball, "ball");
  Seconds(2);
  EXPECT_THAT(Take(), UnorderedElementsAre("floor.CollisionEnter(ball)", "ball.CollisionEnter(floor)"));

  const Collision& c = ballProbe.last;
  EXPECT_EQ(c.collider.get(), floor.GetComponent<Collider>());
  EXPECT_EQ(c.object.get(), &floor);
  EXPECT_FALSE(c.rigidbody);
  ASSERT_FALSE(c.contacts.empty());
  // The normal points from the other collider towards the one being told: up for the ball, down
  // for the floor.
  EXPECT_THAT(c.contacts[0].normal, Near(vec3::up, 1e-3f));
  EXPECT_THAT(c.contacts[0].point, Near(Vector3(0, 0, 0), 0.1f)) << "within one step of travel";
  EXPECT_EQ(c.contacts[0].thisCollider.get(), ball.GetComponent<Collider>());
  // The relative velocity is the other side's minus one's own, taken as it was before the impact.
  // The floor is still and the ball moves down, so Y is positive; a value read after the landing
  // would be near 0.
  EXPECT_GT(c.relativeVelocity.y, 6) << "the floor comes up at the ball at about 7.7 units/s";

  const Collision& f = floorProbe.last;
  EXPECT_EQ(f.object.get(), &ball);
  EXPECT_EQ(f.rigidbody.get(), ball.GetComponent<Rigidbody>());
  ASSERT_FALSE(f.contacts.empty());
  EXPECT_THAT(f.contacts[0].normal, Near(vec3::down, 1e-3f));
}

// The slab reaches from -0.3 to 0.7 and so cuts into the floor, but neither side can be moved by a
// contact, and the pair stays silent.
TEST_F(Contacts, KinematicAgainstStaticReportsNoCollision) {
  Object& floor = Floor(0);
  Probe(floor, "floor");
  Object& slab = BoxBody("slab", Vector3(0, 0.2f, 0), Vector3(1));
  slab.GetComponent<Rigidbody>()->SetKinematic(true);
  Seconds(0.5f);
  EXPECT_THAT(Take(), IsEmpty());
}

TEST_F(Contacts, AStaticColliderMovedByScriptIsHitAtItsNewPlaceByTheNextStep) {
  Object& shelf = StaticBox("shelf", Vector3(20, 0, 0), Vector3(2, 1, 2));
  Object& ball = SphereBody("ball", Vector3(0, 2, 0));
  Probe(ball, "ball");
  // One step with the shelf at its old place, so that the later move has to update a shape the
  // world already holds.
  Run(1);
  shelf.SetPosition(Vector3(0, 0, 0));  // slid under the ball before it lands
  RaycastHit hit;
  Run(1);
  // The ray comes down at x = 0.8, beyond the ball's radius of 0.5 but still above the shelf,
  // which reaches to x = 1.
  ASSERT_TRUE(Physics::Raycast(Vector3(0.8f, 5, 0), vec3::down, hit));
  EXPECT_EQ(hit.object.get(), &shelf);
  EXPECT_NEAR(hit.point.y, 0.5f, 1e-4f);
  Seconds(2);
  EXPECT_THAT(Take(), ElementsAre("ball.CollisionEnter(shelf)"));
  EXPECT_NEAR(ball.position().y, 1.0f, 0.02f);

  // A change of scale must reach the shape as well as a change of position. With a top at 1.5 the
  // ball's rest height becomes 1.5 + 0.5 = 2.
  shelf.SetLocalScale(Vector3(1, 3, 1));  // grows up to 1.5: lifts the ball
  Seconds(1);
  EXPECT_NEAR(ball.position().y, 2.0f, 0.05f);
  // The ball has been lying still here. It has to start falling when its support goes, although
  // nothing touched the ball itself; half a second drops it by about 1.3.
  shelf.SetPosition(Vector3(0, -50, 0));  // taken away: the ball falls
  Seconds(0.5f);
  EXPECT_LT(ball.position().y, 1);
}

// The plate is never moved directly. Its world pose changes through its parents, and the shape in
// the physics world has to follow after a move, turn, scale or change of parent anywhere above it.
TEST_F(Contacts, AStaticColliderFollowsEveryMoveOfTheObjectsAboveIt) {
  Object& carrier = Object::Create("carrier");
  Object& arm = Object::Create("arm", &carrier);
  arm.SetLocalPosition({3, 0, 0});
  Object& plate = Object::Create("plate", &arm);
  plate.SetLocalPosition({1, 0, 0});
  plate.AddComponent<BoxCollider>().SetSize({1, 0.2f, 1});
  Object& crane = Object::Create("crane");
  crane.SetPosition({-20, 0, 0});

  // The rows build on each other, so their order is part of the test. The first puts the plate at
  // (4, 2, 5), and the later ones start from wherever the row before left it.
  const std::vector<std::pair<const char*, std::function<void()>>> moves = {
      {"the carrier moves", [&] { carrier.SetPosition({0, 2, 5}); }},
      {"the arm turns", [&] { arm.SetLocalEulerAngles({0, 90, 0}); }},
      {"the carrier moves again at once", [&] { carrier.Translate({1, 0, 0}); }},
      {"the arm is scaled", [&] { arm.SetLocalScale({2, 1, 2}); }},
      {"the carrier goes under the crane", [&] { carrier.SetParent(&crane, false); }},
      {"the crane moves", [&] { crane.SetPosition({-10, 1, 0}); }},
      {"the carrier is a root again", [&] { carrier.SetParent(nullptr); }},
      {"the carrier moves once more", [&] { carrier.SetPosition({4, -3, 2}); }},
  };
  for (const auto& [what, move] : moves) {
    SCOPED_TRACE(what);
    move();
    // Reading the pose here can leave a computed value stored in the hierarchy. The second move
    // must still be noticed after such a read.
    Vector3 centre = plate.position();  // game code reads the pose between the move and the step
    move();                              // and may move it again before the step
    centre = plate.position();
    Run(1);
    RaycastHit hit;
    ASSERT_TRUE(Physics::Raycast(centre + Vector3(0, 5, 0), vec3::down, hit, 10));
    EXPECT_EQ(hit.object.get(), &plate);
    // The expected height is taken from the object's own pose, not from fixed numbers, so the
    // check compares the physics shape with the hierarchy at that moment.
    EXPECT_NEAR(hit.point.y, centre.y + 0.1f * plate.lossyScale().y, 1e-4f);
  }
}

TEST_F(Contacts, EveryPlateOfALargeFloorIsHitWhereItIsAfterTheFloorHasSettled) {
  // Enough static colliders built at once for the broadphase to rebuild its tree of them.
  constexpr int kSide = 40;
  std::vector<Object*> plates;
  for (int x = 0; x < kSide; ++x) {
    for (int z = 0; z < kSide; ++z) {
      // Plates are 0.9 wide on a grid of 1, so neighbours don't overlap and a ray down a plate's
      // centre can meet just that plate. Plate i stands at x = i / 40, z = i % 40.
      plates.push_back(&StaticBox("plate", Vector3(x * 1.0f, 0, z * 1.0f), Vector3(0.9f, 0.2f, 0.9f)));
    }
  }
  Object& ball = SphereBody("ball", Vector3(20.0f, 3, 20.0f));
  Seconds(1);
  EXPECT_NEAR(ball.position().y, 0.6f, 0.02f) << "the ball rests on the floor";
  // Plate 5 is at (0, 5), far from the ball at (20, 20), so switching it off doesn't disturb the
  // ball.
  plates[5]->SetActive(false);
  Run(1);
  for (std::size_t i = 0; i < plates.size(); ++i) {
    Vector3 top = plates[i]->position() + Vector3(0, 0.1f, 0);
    RaycastHit hit;
    // The start is close above the plate. Under the ball, at plate 820, it lies 0.45 from the
    // ball's centre, which is within its radius of 0.5; a ray that begins inside a collider
    // doesn't hit it, so the plate is found there too.
    bool found = Physics::Raycast(top + Vector3(0, 0.05f, 0), vec3::down, hit, 1);  // below the ball
    if (i == 5) {
      EXPECT_FALSE(found) << "a plate switched off is gone";
      continue;
    }
    ASSERT_TRUE(found) << "plate " << i;
    EXPECT_EQ(hit.object.get(), plates[i]) << "plate " << i;
    EXPECT_NEAR(hit.point.y, top.y, 1e-4f);
  }
}

// A mover goes through the place of a target that has rested for two seconds, out the other
// side, and back again, at a walk or far faster than anything in a round. Whatever can touch
// the target is reported on each pass; whatever cannot, never.
struct PassCase {
  const char* name;
  enum Mover { StandIn, Kinematic, Dynamic } mover;
  float perStep;  // units per fixed step
  enum Target { RestingCrate, DoorPiece, Wall, Zone } target;
  const char* expected;  // the target's call on each pass, or nothing
};

class Passes : public PhysicsTest, public ::testing::WithParamInterface<PassCase> {};

TEST_P(Passes, AMoverMeetsARestingTargetOnEveryPassIfTheyCanTouchAtAll) {
  const PassCase& c = GetParam();
  Physics::SetGravity(Vector3(0));
  Object* target = nullptr;
  switch (c.target) {
    case PassCase::RestingCrate:  // dynamic and held still: it stays where it is
      target = &BoxBody("target", Vector3(0, 0.5f, 0), Vector3(1));
      // Being frozen, the crate is still a dynamic body for the choice of who may touch whom, yet
      // it can't be pushed away and is in the same place for the second pass.
      target->GetComponent<Rigidbody>()->SetConstraints(RigidbodyConstraints::FreezePositionX | RigidbodyConstraints::FreezePositionY |
                                                       RigidbodyConstraints::FreezePositionZ | RigidbodyConstraints::FreezeRotation);
      break;
    case PassCase::DoorPiece:
      target = &BoxBody("target", Vector3(0, 0.5f, 0), Vector3(1));
      target->GetComponent<Rigidbody>()->SetKinematic(true);
      break;
    case PassCase::Wall:
      target = &StaticBox("target", Vector3(0, 0.5f, 0), Vector3(1));
      break;
    case PassCase::Zone:
      target = &TriggerBox("target", Vector3(0, 0.5f, 0), Vector3(1));
      break;
  }
  Probe(*target, "target");
  const Vector3 start(-6, 0.5f, 0.2f);
  Object& mover = BoxBody("mover", start, Vector3(1));
  Rigidbody& body = *mover.GetComponent<Rigidbody>();
  if (c.mover == PassCase::StandIn) body.SetStandIn(true);
  if (c.mover == PassCase::Kinematic) body.SetKinematic(true);
  Seconds(2);
  // The boxes are six units apart, so nothing may be reported while they rest.
  ASSERT_THAT(Take(), IsEmpty());

  // The boxes overlap (by 4 cm or more) from this step of a pass on.
  int firstOverlap = 1;
  while (start.x + firstOverlap * c.perStep <= -1) ++firstOverlap;
  // Rounded up so that the last step reaches the far end: 12 / 0.14 gives 86 steps. For the same
  // speed the first overlap is step 36, at x = -0.96. The way back starts 6 units from the target
  // as well, so the step number holds for both passes.
  const int steps = static_cast<int>(std::ceil(12 / c.perStep));
  for (int pass = 0; pass < 2; ++pass) {
    std::vector<int> enterSteps;
    Journal enters;
    for (int i = 1; i <= steps + 10; ++i) {  // the last ten at rest at the far end
      // Clamped to 12, because the rounded-up step count and the ten extra steps would otherwise
      // carry the mover beyond the end point.
      const float x = std::min(12.0f, i * c.perStep);
      const Vector3 at = start + Vector3(pass == 0 ? x : 12 - x, 0, 0);
      if (c.mover == PassCase::Kinematic) {
        body.MovePosition(at);
      } else {
        mover.SetPosition(at);  // as the stream moves a stand-in; a script write for a dynamic body
        // A contact with the target may give the dynamic mover some speed. It is cleared before
        // each step so that the mover stays on its planned path.
        if (c.mover == PassCase::Dynamic) body.SetVelocity(Vector3(0));
      }
      Run(1);
      for (const std::string& call : Take()) {
        // rfind with position 0 tests for a prefix. Exits are dropped, since the test is about
        // when a contact begins; they still occur between the passes.
        if (call.rfind("target.", 0) != 0 || call.find("Exit") != std::string::npos) continue;
        enters.push_back(call);
        enterSteps.push_back(i);
      }
    }
    // An empty string begins with its terminating zero, so this is false for the pairs that must
    // stay silent.
    if (*c.expected) {
      EXPECT_THAT(enters, ElementsAre(c.expected)) << "pass " << pass;
      // One entry with exactly this step number rules out late reports and repeats. At 1.5 per
      // step the mover is at -1.5, 0 and 1.5 in turn, so a fast pass overlaps for a single step
      // and a late check would miss it.
      EXPECT_THAT(enterSteps, ElementsAre(firstOverlap)) << "pass " << pass << ": on the step they first overlap";
    } else {
      EXPECT_THAT(enters, IsEmpty()) << "pass " << pass;
    }
  }
}

// GoogleTest finds this by argument-dependent lookup and prints the case's name in failure
// messages instead of the raw bytes of the struct.
void PrintTo(const PassCase& c, std::ostream* os) { *os << c.name; }

INSTANTIATE_TEST_SUITE_P(
    Broadphase, Passes,
    ::testing::Values(
        PassCase{"StandInWalksIntoARestingCrate", PassCase::StandIn, 0.14f, PassCase::RestingCrate, "target.CollisionEnter(mover)"},
        PassCase{"StandInRacesThroughARestingCrate", PassCase::StandIn, 1.5f, PassCase::RestingCrate, "target.CollisionEnter(mover)"},
        PassCase{"StandInWalksIntoADoorPiece", PassCase::StandIn, 0.14f, PassCase::DoorPiece, "target.CollisionEnter(mover)"},
        PassCase{"StandInRacesThroughADoorPiece", PassCase::StandIn, 0.6f, PassCase::DoorPiece, "target.CollisionEnter(mover)"},
        PassCase{"StandInPassesAWall", PassCase::StandIn, 0.14f, PassCase::Wall, ""},
        PassCase{"StandInPassesATrigger", PassCase::StandIn, 0.14f, PassCase::Zone, ""},
        PassCase{"KinematicBodyWalksIntoARestingCrate", PassCase::Kinematic, 0.14f, PassCase::RestingCrate, "target.CollisionEnter(mover)"},
        PassCase{"KinematicBodyRacesThroughATrigger", PassCase::Kinematic, 1.5f, PassCase::Zone, "target.TriggerEnter(mover)"},
        PassCase{"KinematicBodyPassesADoorPiece", PassCase::Kinematic, 0.14f, PassCase::DoorPiece, ""},
        PassCase{"KinematicBodyPassesAWall", PassCase::Kinematic, 0.6f, PassCase::Wall, ""},
        PassCase{"DynamicBodyIsCarriedIntoARestingCrate", PassCase::Dynamic, 0.14f, PassCase::RestingCrate, "target.CollisionEnter(mover)"},
        PassCase{"DynamicBodyIsCarriedFastIntoADoorPiece", PassCase::Dynamic, 0.6f, PassCase::DoorPiece, "target.CollisionEnter(mover)"},
        PassCase{"DynamicBodyIsCarriedFastIntoAWall", PassCase::Dynamic, 1.5f, PassCase::Wall, "target.CollisionEnter(mover)"},
        PassCase{"DynamicBodyIsCarriedThroughATrigger", PassCase::Dynamic, 0.14f, PassCase::Zone, "target.TriggerEnter(mover)"}),
    [](const ::testing::TestParamInfo<PassCase>& info) { return std::string(info.param.name); });

// --- ray casts ------------------------------------------------------------------------------

using Rays = PhysicsTest;

// The near box starts at z = 4, which fixes the point, the normal facing back along the ray, and
// the distance. The two misses check that a limit of 3.9 stops short of it and that nothing behind
// the origin counts.
TEST_F(Rays, TheClosestHitReportsColliderObjectPointNormalAndDistance) {
  Object& near = StaticBox("near", Vector3(0, 0, 5), Vector3(2, 2, 2));
  StaticBox("far", Vector3(0, 0, 9), Vector3(2, 2, 2));
  RaycastHit hit;
  ASSERT_TRUE(Physics::Raycast(Vector3(0.5f, 0.25f, 0), vec3::forward, hit));
  EXPECT_EQ(hit.collider.get(), near.GetComponent<Collider>());
  EXPECT_EQ(hit.object.get(), &near);
  EXPECT_FALSE(hit.rigidbody);
  EXPECT_THAT(hit.point, Near(Vector3(0.5f, 0.25f, 4), 1e-5f));
  EXPECT_THAT(hit.normal, Near(vec3::back, 1e-5f));
  EXPECT_NEAR(hit.distance, 4, 1e-5f);
  EXPECT_FALSE(Physics::Raycast(Vector3(0.5f, 0.25f, 0), vec3::forward, 3.9f));
  EXPECT_FALSE(Physics::Raycast(Vector3(0.5f, 0.25f, 0), vec3::back));
}

// Sine and cosine of 45 degrees, used to build unit directions for the turned box.
constexpr float kHalfRoot2 = 0.70710678f;

// One row: a function that builds the shape on an object at the origin, and a ray with the
// distance and normal it must return. The function gets the whole object, so a row can set the
// scale too.
struct ShapeCase {
  const char* name;
  std::function<void(Object&)> add;
  Vector3 rotation;  // Euler degrees of the object
  Vector3 origin, direction;
  float distance;
  Vector3 normal;
};

class RayShapes : public PhysicsTest, public ::testing::WithParamInterface<ShapeCase> {};

TEST_P(RayShapes, EachPrimitiveIsHitOnItsSurface) {
  const ShapeCase& c = GetParam();
  Object& o = Object::Create("shape");
  o.SetPosition(Vector3(0, 0, 0));
  o.SetEulerAngles(c.rotation);
  c.add(o);
  RaycastHit hit;
  ASSERT_TRUE(Physics::Raycast(c.origin, c.direction, hit));
  EXPECT_NEAR(hit.distance, c.distance, 1e-4f);
  EXPECT_THAT(hit.normal, Near(c.normal, 1e-4f));
  EXPECT_THAT(hit.point, Near(c.origin + Normalized(c.direction) * c.distance, 1e-4f));
}

// For the turned box the ray starts 5 from the centre along a face normal, and half the size is 1,
// leaving 4. For the sphere the ray runs 0.6 beside the centre, where the surface is √(1 - 0.36) =
// 0.8 high, so the distance is 5 - 0.8.
INSTANTIATE_TEST_SUITE_P(
    Table, RayShapes,
    ::testing::Values(
        ShapeCase{"BoxTurned45", [](Object& o) { o.AddComponent<BoxCollider>().SetSize(Vector3(2)); },
                  {0, 45, 0}, Vector3(-5, 0, 5) * kHalfRoot2, Vector3(1, 0, -1) * kHalfRoot2, 4,
                  Vector3(-1, 0, 1) * kHalfRoot2},
        ShapeCase{"SphereOffCentre", [](Object& o) { o.AddComponent<SphereCollider>().SetRadius(1); },
                  {0, 0, 0}, {0.6f, 5, 0}, {0, -1, 0}, 5 - 0.8f, {0.6f, 0.8f, 0}},
        ShapeCase{"CapsuleSide",
                  [](Object& o) {
                    // The straight part of this capsule reaches to y = 1, so the ray meets the
                    // side just where the cap begins: 4 - 0.5 = 3.5.
                    auto& c = o.AddComponent<CapsuleCollider>();
                    c.SetRadius(0.5f);
                    c.SetHeight(3);
                  },
                  {0, 0, 0}, {-4, 1, 0}, {1, 0, 0}, 3.5f, {-1, 0, 0}},
        ShapeCase{"CapsuleCap",
                  [](Object& o) {
                    // The height includes both caps: the tip is at 3 / 2 = 1.5 and the distance
                    // 3.5. Caps added on top of the height would put the tip at 2.
                    auto& c = o.AddComponent<CapsuleCollider>();
                    c.SetRadius(0.5f);
                    c.SetHeight(3);
                  },
                  {0, 0, 0}, {0, 5, 0}, {0, -1, 0}, 3.5f, {0, 1, 0}},
        ShapeCase{"CapsuleLyingAlongX",
                  [](Object& o) {
                    auto& c = o.AddComponent<CapsuleCollider>();
                    c.SetRadius(0.5f);
                    c.SetHeight(3);
                    // Axis 0 lays the capsule along X, so its tip is at x = -1.5. Left upright, it
                    // would be met at -0.5, a distance of 4.5.
                    c.SetDirection(0);
                  },
                  {0, 0, 0}, {-5, 0, 0}, {1, 0, 0}, 3.5f, {-1, 0, 0}},
        ShapeCase{"CylinderTop",
                  [](Object& o) {
                    // The ray comes down 0.9 from the axis, close to the rim of radius 1. The top
                    // must be flat there: 3 - 0.2 = 2.8 with the normal straight up.
                    auto& c = o.AddComponent<CylinderCollider>();
                    c.SetRadius(1);
                    c.SetHeight(0.4f);
                  },
                  {0, 0, 0}, {0.9f, 3, 0}, {0, -1, 0}, 2.8f, {0, 1, 0}},
        ShapeCase{"CylinderTippedOver",
                  [](Object& o) {
                    // The object's turn of 90 degrees lays the axis along X, so the ray meets the
                    // curved side at 5 - 1 = 4. Upright, the top would be met after 3.
                    auto& c = o.AddComponent<CylinderCollider>();
                    c.SetRadius(1);
                    c.SetHeight(4);
                  },
                  {0, 0, 90}, {0, 5, 0}, {0, -1, 0}, 4, {0, 1, 0}},
        ShapeCase{"ScaledBox",
                  [](Object& o) {
                    // The object's scale stretches the default unit box to a height of 4, so its
                    // top is at 2 and the distance is 3.
                    o.SetLocalScale(Vector3(1, 4, 1));
                    o.AddComponent<BoxCollider>();
                  },
                  {0, 0, 0}, {0, 5, 0}, {0, -1, 0}, 3, {0, 1, 0}}),
    [](const auto& info) { return std::string(info.param.name); });

// The tile's top is 1 below the origin and the floor 6 below. By default the trigger counts as a
// hit; with Ignore the same ray goes through it to the floor.
TEST_F(Rays, TriggersAreHitUnlessTheQueryIgnoresThem) {
  Object& tile = TriggerBox("tile", Vector3(0, -0.05f, 0), Vector3(2, 0.1f, 2));
  Object& floor = Floor(-5);
  RaycastHit hit;
  ASSERT_TRUE(Physics::Raycast(Vector3(0, 1, 0), vec3::down, hit, 1.3f));
  EXPECT_EQ(hit.object.get(), &tile);
  ASSERT_TRUE(Physics::Raycast(Vector3(0, 1, 0), vec3::down, hit, kInfinity, QueryTriggers::Ignore));
  EXPECT_EQ(hit.object.get(), &floor);
}

// The origin is inside the room, and the wall it leaves through is not reported either: the first
// hit is the floor, 3 below.
TEST_F(Rays, ARayStartingInsideAColliderPassesThroughIt) {
  StaticBox("room", Vector3(0, 0, 0), Vector3(2, 2, 2));
  Object& floor = Floor(-3);
  RaycastHit hit;
  ASSERT_TRUE(Physics::Raycast(Vector3(0, 0, 0), vec3::down, hit));
  EXPECT_EQ(hit.object.get(), &floor);
  EXPECT_NEAR(hit.distance, 3, 1e-5f);
}

// No step is run in this test. Creating, disabling and enabling a collider must be visible to the
// very next query.
TEST_F(Rays, DisabledNewAndBadQueriesBehave) {
  Object& box = StaticBox("box", Vector3(0, 0, 0), Vector3(2, 2, 2));
  EXPECT_TRUE(Physics::Raycast(Vector3(0, 5, 0), vec3::down)) << "made this frame, hit at once";
  box.GetComponent<Collider>()->SetEnabled(false);
  EXPECT_FALSE(Physics::Raycast(Vector3(0, 5, 0), vec3::down));
  // Enabled again so that the ray would hit with good arguments. The misses that follow are then
  // due to the bad values, not to an absent box.
  box.GetComponent<Collider>()->SetEnabled(true);
  const float nan = std::nanf("");
  EXPECT_FALSE(Physics::Raycast(Vector3(0, 5, 0), Vector3(0)));
  EXPECT_FALSE(Physics::Raycast(Vector3(nan, 5, 0), vec3::down));
  EXPECT_FALSE(Physics::Raycast(Vector3(0, 5, 0), Vector3(0, nan, 0)));
  EXPECT_FALSE(Physics::Raycast(Vector3(0, 5, 0), vec3::down, -1));
  EXPECT_FALSE(Physics::Raycast(Vector3(0, 5, 0), vec3::down, nan));
  // A direction needn't have unit length. This one is short but valid, and its length must not
  // shorten the ray, which has 4 units to go.
  EXPECT_TRUE(Physics::Raycast(Vector3(0, 5, 0), Vector3(0, -1e-3f, 0)));
}

// The body is frozen and no step is run, so the change from -0.5 to -0.25 can come only from the
// resized shape reaching the query world straight away.
TEST_F(Rays, ACapsuleRadiusChangedAtRunTimeIsHitAtTheNewRadius) {
  Object& o = Object::Create("avatar");
  auto& capsule = o.AddComponent<CapsuleCollider>();
  o.AddComponent<Rigidbody>().SetConstraints(RigidbodyConstraints::FreezeAll);
  RaycastHit hit;
  ASSERT_TRUE(Physics::Raycast(Vector3(-5, 0, 0), vec3::right, hit));
  EXPECT_NEAR(hit.point.x, -0.5f, 1e-4f);
  capsule.SetRadius(0.25f);
  ASSERT_TRUE(Physics::Raycast(Vector3(-5, 0, 0), vec3::right, hit));
  EXPECT_NEAR(hit.point.x, -0.25f, 1e-4f);
}

// --- destruction inside callbacks -----------------------------------------------------------

using CallbackSafety = PhysicsTest;

// Two overlaps begin in the same step, and the first callback removes both balls and the zone. The
// calls still due for that step must be dropped instead of reaching destroyed objects.
TEST_F(CallbackSafety, ObjectsDestroyedInsideTriggerCallbacksGetNoFurtherCalls) {
  Physics::SetGravity(Vector3(0));
  Object& zone = TriggerBox("zone", Vector3(0, 0, 0), Vector3(4, 4, 4));
  PhysicsProbe& probe = Probe(zone, "zone");
  Object& a = SphereBody("a", Vector3(-1, 0, 0), 0.3f);
  Object& b = SphereBody("b", Vector3(1, 0, 0), 0.3f);
  Probe(a, "a");
  Probe(b, "b");
  // These references turn empty when their object goes, so they can be tested after the step,
  // unlike the plain C++ references above.
  Ref<Object> ra = &a, rb = &b, rz = &zone;
  // The first entry destroys both balls and the zone itself.
  probe.onTriggerEnter = [&](Collider&) {
    Destroy(ra.get());
    Destroy(rb.get());
    Destroy(rz.get());
  };
  Run(1);
  Journal calls = Take();
  // Counts the zone's calls alone. Whether a ball hears its own call before the destruction
  // depends on the order of delivery, which the test leaves open.
  EXPECT_EQ(std::count_if(calls.begin(), calls.end(),
                          [](const std::string& s) { return s.rfind("zone.", 0) == 0; }),
            1);
  EXPECT_FALSE(ra);
  EXPECT_FALSE(rb);
  EXPECT_FALSE(rz);
  Seconds(0.2f);
  EXPECT_THAT(Take(), IsEmpty());
  EXPECT_FALSE(Physics::Raycast(Vector3(0, 10, 0), vec3::down)) << "nothing left in the world";
}

// Here the objects survive and just one collider goes. Its overlap was found in this step but not
// yet announced, so it must end without an enter and without a matching exit.
TEST_F(CallbackSafety, AColliderDisabledByAnEarlierCallbackGetsNeitherEnterNorExit) {
  Physics::SetGravity(Vector3(0));
  Object& zone = TriggerBox("zone", Vector3(0, 0, 0), Vector3(4, 4, 4));
  PhysicsProbe& probe = Probe(zone, "zone");
  Object& a = SphereBody("a", Vector3(-1, 0, 0), 0.3f);
  Object& b = SphereBody("b", Vector3(1, 0, 0), 0.3f);
  Probe(a, "a");
  Probe(b, "b");
  // Whichever ball enters first switches the other one's collider off.
  probe.onTriggerEnter = [&](Collider& other) {
    // Compares object addresses to pick the ball that did not trigger this call. Which ball comes
    // first is not fixed, so the checks below don't name either one.
    Object& rest = &other.object() == &a ? b : a;
    rest.GetComponent<Collider>()->SetEnabled(false);
  };
  Run(1);
  Journal calls = Take();
  // Two calls are the zone's and the first ball's, both for the same pair. The remaining pair
  // keeps overlapping afterwards, so the later steps stay quiet as well.
  EXPECT_EQ(calls.size(), 2u) << ::testing::PrintToString(calls);
  for (const std::string& s : calls) EXPECT_NE(s.find("TriggerEnter"), std::string::npos) << s;
  Seconds(0.2f);
  EXPECT_THAT(Take(), IsEmpty());
}

// The callback changes the world in three ways while contacts are being reported: it destroys its
// own body, adds a new one, and schedules the other side's removal. The run then goes on for the
// rest of the second.
TEST_F(CallbackSafety, BodiesDestroyedInsideCollisionCallbacksLeaveTheWorldWorking) {
  Floor(0);
  Object& ball = SphereBody("ball", Vector3(0, 1, 0));
  PhysicsProbe& probe = Probe(ball, "ball");
  Ref<Object> r = &ball;
  probe.onCollisionEnter = [&](const Collision& c) {
    Destroy(r.get());
    Object& spawned = SphereBody("spawned", Vector3(0, 3, 0));  // made in the callback
    (void)spawned;
    Destroy(c.object.get(), 0.1f);
  };
  Seconds(1);
  EXPECT_FALSE(r);
  EXPECT_EQ(Object::Find("floor"), nullptr) << "destroyed 0.1 s after the contact";
  Object* spawned = Object::Find("spawned");
  ASSERT_NE(spawned, nullptr);
  // The new ball has dropped from 3, so the simulation still steps bodies, including one created
  // during a callback.
  EXPECT_LT(spawned->position().y, 3);
}

}  // namespace
}  // namespace scramble::testing
