/*
 * Compares rotation, vector, float and colour helpers with hand-worked results, using degrees and
 * a frame where Y is up and a yaw of 90 carries +Z to +X. Rotations are judged by where they send
 * a direction or through SameRotation, because several Euler triples and two quaternions of
 * opposite sign stand for one rotation. Tests with many inputs loop over a local table, and most
 * put the inputs in a trace so that a failure names its case. The tests share no state and need no
 * order, but many build their expected values with Euler or AngleAxis, so when many fail at once
 * those two are the place to start.
 */
#include "platform/math.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>

namespace scramble {
namespace {

// The two overloads build the text of failure messages and traces; the brackets and the leading w
// tell a quaternion from a vector at a glance.
std::string Show(const Vector3& v) {
  std::ostringstream out;
  out << "(" << v.x << ", " << v.y << ", " << v.z << ")";
  return out.str();
}

std::string Show(const Quaternion& q) {
  std::ostringstream out;
  out << "[w " << q.w << ", " << q.x << ", " << q.y << ", " << q.z << "]";
  return out.str();
}

// A macro rather than a function, so that a failure is reported at the line of the test. The
// arguments are evaluated a second time when the check fails, to print them, so they must have no
// side effects. A bare braced list cannot be passed, because the preprocessor splits it at its
// commas; that is why callers spell out Vector3(...).
#define EXPECT_VEC_NEAR(expected, actual, eps)                                          \
  EXPECT_TRUE(Approximately((expected), (actual), (eps)))                               \
      << "expected " << Show(Vector3(expected)) << " got " << Show(Vector3(actual))
// Compares orientations, not components: q and -q pass as equal here, where a comparison of the
// four numbers would fail.
#define EXPECT_SAME_ROTATION(expected, actual, eps)                                     \
  EXPECT_TRUE(SameRotation((expected), (actual), (eps)))                                \
      << "expected " << Show(Quaternion(expected)) << " got " << Show(Quaternion(actual))

// --- Euler angles ------------------------------------------------------------------------

TEST(MathEuler, RotatesAxesTheWayAYUpZForwardEngineDoes) {
  struct Case {
    Vector3 euler;
    Vector3 input;
    Vector3 expected;
  };
  // For the two-axis rows, try the other order to see what they catch. With {90, 90, 0}, the X
  // turn leaves right alone and the Y turn takes it to back; with Y first it would reach back and
  // then be pitched to up.
  const Case cases[] = {
      {{0, 90, 0}, vec3::forward, vec3::right},
      {{0, -90, 0}, vec3::forward, vec3::left},
      {{0, 180, 0}, vec3::forward, vec3::back},
      {{0, 90, 0}, vec3::right, vec3::back},
      {{90, 0, 0}, vec3::forward, vec3::down},
      {{90, 0, 0}, vec3::up, vec3::forward},
      {{-90, 0, 0}, vec3::forward, vec3::up},
      {{0, 0, 90}, vec3::right, vec3::up},
      {{0, 0, 90}, vec3::up, vec3::left},
      // Two axes at once pin the order: Z first, then X, then Y.
      {{90, 90, 0}, vec3::right, vec3::back},
      {{0, 90, 90}, vec3::right, vec3::up},
      {{90, 0, 90}, vec3::right, vec3::forward},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("Euler" + Show(c.euler) + " * " + Show(c.input));
    EXPECT_VEC_NEAR(c.expected, Euler(c.euler) * c.input, 1e-5f);
  }
}

TEST(MathEuler, ComposesYawAfterPitchAfterRoll) {
  // A quaternion product applies its right-hand factor first, so the roll of 60 acts first, then
  // the pitch of 30, then the yaw of 45. Euler takes the same angles in x, y, z order, which is
  // not the order in which they act.
  Quaternion composed =
      AngleAxis(45, vec3::up) * AngleAxis(30, vec3::right) * AngleAxis(60, vec3::forward);
  EXPECT_SAME_ROTATION(composed, Euler(30, 45, 60), 1e-6f);
  EXPECT_SAME_ROTATION(composed, Euler(Vector3(30, 45, 60)), 1e-6f);
}

TEST(MathEuler, ReadsBackTheAnglesItWasGivenWhenTheyAreInRange) {
  struct Case {
    Vector3 given;
    Vector3 expected;
  };
  // Read-back angles lie in [0, 360), so -10 returns as 350 and 400 as 40. The pitches here stay
  // within 90 degrees of level (300 is -60), because past that a second triple names the same
  // rotation: (100, 0, 0) equals (80, 180, 180).
  const Case cases[] = {
      {{0, 0, 0}, {0, 0, 0}},
      {{10, 20, 30}, {10, 20, 30}},
      {{-10, 0, 0}, {350, 0, 0}},
      {{0, -90, 0}, {0, 270, 0}},
      {{0, 0, -45}, {0, 0, 315}},
      {{45, 400, 0}, {45, 40, 0}},
      {{80, 190, 350}, {80, 190, 350}},
      {{300, 10, 170}, {300, 10, 170}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("Euler" + Show(c.given));
    // The angles are compared as plain numbers, with no wrap-around: 359.999 for an expected 0
    // would fail although it is nearly the same turn.
    EXPECT_VEC_NEAR(c.expected, EulerAngles(Euler(c.given)), 2e-3f);
  }
}

TEST(MathEuler, EulerAnglesRoundTripToTheSameRotationAcrossTheSphere) {
  // The grid holds 25 x 13 x 13 triples, including pitches of exactly 90 and -90. Steps of 15 and
  // 30 are exact in float, so the loops do reach 180.
  for (float x = -180; x <= 180; x += 15) {
    for (float y = -180; y <= 180; y += 30) {
      for (float z = -180; z <= 180; z += 30) {
        Quaternion q = Euler(x, y, z);
        Vector3 angles = EulerAngles(q);
        SCOPED_TRACE("Euler" + Show({x, y, z}) + " read back " + Show(angles));
        // The range is half open: 0 is allowed and 360 is not, so one turn has one spelling.
        for (int i = 0; i < 3; ++i) {
          EXPECT_GE(angles[i], 0.0f);
          EXPECT_LT(angles[i], 360.0f);
        }
        // Compares the rotations and not the triples, since a pitch beyond 90 may properly come
        // back as different angles.
        EXPECT_SAME_ROTATION(q, Euler(angles), 1e-5f);
      }
    }
  }
}

TEST(MathEuler, LooksStraightUpOrDownWithTheWholeTurnInYaw) {
  struct Case {
    Vector3 given;
    Vector3 expected;
  };
  // At these pitches yaw and roll turn about the same line, so just their sum or difference can be
  // recovered. The expected roll is therefore 0 and yaw holds the rest, wrapped into range: 30 -
  // 40 = -10 becomes 350.
  const Case cases[] = {
      // Pitching down by 90 aligns roll with negative yaw: yaw 30 and roll 40 give yaw -10.
      {{90, 30, 40}, {90, 350, 0}},
      {{90, 0, 0}, {90, 0, 0}},
      {{270, 0, 0}, {270, 0, 0}},
      // Pitching up aligns roll with yaw: they add.
      {{-90, 10, 20}, {270, 30, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("Euler" + Show(c.given));
    Vector3 angles = EulerAngles(Euler(c.given));
    EXPECT_VEC_NEAR(c.expected, angles, 2e-3f);
    // The line above pins which of the many equal triples is chosen; this one proves that it still
    // gives the rotation that went in.
    EXPECT_SAME_ROTATION(Euler(c.given), Euler(angles), 1e-5f);
  }
}

TEST(MathEuler, RoundTripsJustShortOfThePoles) {
  // Near the poles the sine of the pitch is almost flat. For 89.999 it differs from 1 by about
  // 1.5e-10, far less than a float can show, so a pitch taken from the sine alone would read 90.
  // Values on both sides of the pole are covered.
  const Vector3 cases[] = {{89.9f, 10, 20},   {89.999f, 200, 100}, {-89.99f, 33, 77},
                           {90.01f, 5, 300},  {269.995f, 45, 45},  {90, 0, 0.001f}};
  for (const Vector3& given : cases) {
    SCOPED_TRACE("Euler" + Show(given));
    EXPECT_SAME_ROTATION(Euler(given), Euler(EulerAngles(Euler(given))), 1e-5f);
  }
}

TEST(MathEuler, NeverReadsBackExactly360ForAnglesAHairBelowZero) {
  // Floats near 360 are about 3e-5 apart, so adding 360 to -1e-6 rounds to exactly 360. Wrapping
  // by addition alone would thus leave the half-open range.
  Vector3 angles = EulerAngles(Euler(-1e-6f, -1e-6f, -1e-6f));
  for (int i = 0; i < 3; ++i) EXPECT_LT(angles[i], 360.0f);
}

// --- Building rotations ------------------------------------------------------------------

TEST(MathAngleAxis, TurnsAboutTheNormalisedAxis) {
  EXPECT_SAME_ROTATION(Euler(0, 90, 0), AngleAxis(90, vec3::up), 1e-6f);
  EXPECT_SAME_ROTATION(AngleAxis(90, vec3::up), AngleAxis(90, {0, 5, 0}), 1e-6f);
  // A turn of 120 about the diagonal cycles the axes: right goes to up, up to forward, forward to
  // right.
  EXPECT_VEC_NEAR(vec3::up, AngleAxis(120, {1, 1, 1}) * vec3::right, 1e-5f);
  // A zero axis has no direction to normalise, and the result must then be the identity instead of
  // NaN. The zero tolerance rules out a merely close answer.
  EXPECT_SAME_ROTATION(IdentityRotation(), AngleAxis(90, vec3::zero), 0.0f);
}

TEST(MathFromToRotation, TurnsOneDirectionOntoAnother) {
  struct Case {
    Vector3 from;
    Vector3 to;
  };
  // The inputs have various lengths, since just their directions should count. The rows with 1e-3
  // are nearly equal or nearly opposite pairs, where the cross product almost vanishes and gives a
  // poor axis.
  const Case cases[] = {
      {vec3::forward, vec3::right}, {vec3::up, vec3::forward},   {{1, 2, 3}, {-3, 0.5f, 2}},
      {{0, 0, 7}, {0, 3, 0}},       {vec3::right, {1, 1e-3f, 0}}, {{2, 0, 0}, {2, 0, 0}},
      {vec3::right, {-1, 1e-3f, 0}}, {vec3::up, {1e-3f, -1, 1e-3f}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(Show(c.from) + " -> " + Show(c.to));
    Quaternion q = FromToRotation(c.from, c.to);
    EXPECT_VEC_NEAR(Normalized(c.to), q * Normalized(c.from), 1e-5f);
    // The shortest turn leaves the common perpendicular where it was.
    Vector3 axis = Cross(c.from, c.to);
    // The cross product of (2, 0, 0) with itself is zero and has no direction to compare, so such
    // pairs skip this check. For (0, 0, 7) and (0, 3, 0) its length is 21, and the axis is tested.
    if (Magnitude(axis) > 1e-3f) {
      EXPECT_VEC_NEAR(Normalized(axis), q * Normalized(axis), 1e-5f);
    }
    // The turn must be as large as the angle between the directions and no larger. This rejects a
    // rotation that reaches the target but adds a twist on the way.
    EXPECT_NEAR(Angle(c.from, c.to), Angle(IdentityRotation(), q), 1e-2f);
  }
}

TEST(MathFromToRotation, TurnsOppositeDirectionsByAHalfTurnThatIsAYawWhenHorizontal) {
  // Opposite directions have a zero cross product, and a half turn about any perpendicular joins
  // them, so the axis is a matter of choice. For horizontal input the choice is pinned: up must
  // stay put, which makes the axis vertical.
  const Vector3 horizontal[] = {vec3::forward, vec3::right, {1, 0, -1}};
  for (const Vector3& from : horizontal) {
    SCOPED_TRACE(Show(from));
    Quaternion q = FromToRotation(from, -from);
    EXPECT_VEC_NEAR(-Normalized(from), q * Normalized(from), 1e-5f);
    EXPECT_VEC_NEAR(vec3::up, q * vec3::up, 1e-5f);
  }
  // These directions are not horizontal, so no particular axis is demanded, just arrival at the
  // opposite.
  const Vector3 others[] = {vec3::up, vec3::down, {0.3f, -2, 0.1f}};
  for (const Vector3& from : others) {
    SCOPED_TRACE(Show(from));
    EXPECT_VEC_NEAR(-Normalized(from), FromToRotation(from, -from) * Normalized(from), 1e-5f);
  }
}

TEST(MathFromToRotation, GivesIdentityForAZeroDirection) {
  // A zero vector has no direction on either side, so there is nothing to turn and the identity
  // must come back exactly.
  EXPECT_SAME_ROTATION(IdentityRotation(), FromToRotation(vec3::zero, vec3::up), 0.0f);
  EXPECT_SAME_ROTATION(IdentityRotation(), FromToRotation(vec3::up, vec3::zero), 0.0f);
}

TEST(MathLookRotation, PointsForwardAlongTheViewWithUpKeptAsClearAsPossible) {
  struct Case {
    Vector3 forward;
    Vector3 up;
    Vector3 expectedUp;
  };
  // The expected up is the given up without its part along forward. For forward (1, 1, 0) that is
  // (0, 1, 0) - 0.5 * (1, 1, 0) = (-0.5, 0.5, 0), which normalises to the direction of (-1, 1, 0).
  const Case cases[] = {
      {vec3::right, vec3::up, vec3::up},
      {vec3::back, vec3::up, vec3::up},
      {{3, 0, 4}, vec3::up, vec3::up},
      {{1, 1, 0}, vec3::up, Normalized({-1, 1, 0})},
      {vec3::forward, vec3::right, vec3::right},
      {vec3::forward, {0, 1, 1}, vec3::up},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("LookRotation" + Show(c.forward) + " up " + Show(c.up));
    Quaternion q = LookRotation(c.forward, c.up);
    EXPECT_VEC_NEAR(Normalized(c.forward), q * vec3::forward, 1e-5f);
    EXPECT_VEC_NEAR(c.expectedUp, q * vec3::up, 1e-5f);
    EXPECT_NEAR(1.0f, glm::length(q), 1e-5f);
  }
  // With the second argument left out, the result must match a plain yaw, so the default behaves
  // like a world up.
  EXPECT_SAME_ROTATION(Euler(0, 90, 0), LookRotation(vec3::right), 1e-6f);
}

TEST(MathLookRotation, GivesIdentityForAZeroForward) {
  EXPECT_SAME_ROTATION(IdentityRotation(), LookRotation(vec3::zero), 0.0f);
}

TEST(MathLookRotation, StillFacesAForwardThatIsParallelToUp) {
  // When forward lies along up, nothing fixes the roll, and a cross product of the two is zero.
  // The check below pins the fallback: the shortest turn from +Z, which for up is a pitch of -90.
  const Vector3 cases[] = {vec3::up, vec3::down, {0, 5, 0}};
  for (const Vector3& forward : cases) {
    SCOPED_TRACE(Show(forward));
    Quaternion q = LookRotation(forward, vec3::up);
    EXPECT_VEC_NEAR(Normalized(forward), q * vec3::forward, 1e-5f);
    EXPECT_SAME_ROTATION(FromToRotation(vec3::forward, forward), q, 1e-6f);
  }
}

// --- Measuring and interpolating rotations -----------------------------------------------

TEST(MathAngle, MeasuresTheTurnBetweenTwoRotations) {
  struct Case {
    Quaternion a;
    Quaternion b;
    float degrees;
    float tolerance;
  };
  // The angle is measured the short way round, so a turn of 350 counts as 10, and q against -q
  // counts as 0. For 0.01 degrees the cosine of the half angle is 1 - 3.8e-9, which a float rounds
  // to 1, and acos would then give 0.
  const Case cases[] = {
      {IdentityRotation(), AngleAxis(30, {1, 2, 3}), 30, 1e-4f},
      {IdentityRotation(), AngleAxis(350, vec3::up), 10, 1e-4f},
      {AngleAxis(20, vec3::up), AngleAxis(-20, vec3::up), 40, 1e-4f},
      {IdentityRotation(), AngleAxis(180, vec3::right), 180, 1e-4f},
      {Euler(10, 20, 30), -Euler(10, 20, 30), 0, 1e-4f},
      // Small turns must not vanish into acos rounding.
      {IdentityRotation(), AngleAxis(0.01f, vec3::up), 0.01f, 1e-5f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(Show(c.a) + " to " + Show(c.b));
    EXPECT_NEAR(c.degrees, Angle(c.a, c.b), c.tolerance);
  }
}

TEST(MathAngle, MeasuresTheAngleBetweenTwoDirections) {
  struct Case {
    Vector3 a;
    Vector3 b;
    float degrees;
  };
  // Length does not matter, and a zero vector gives 0. In the last row the offset of 1e-3 is an
  // angle of about 0.001 radians, or 0.0573 degrees.
  const Case cases[] = {
      {vec3::right, vec3::up, 90},   {vec3::right, vec3::left, 180}, {vec3::right, {3, 0, 0}, 0},
      {{1, 1, 0}, vec3::right, 45},  {vec3::zero, vec3::up, 0},      {{1, 0, 0}, {1, 1e-3f, 0}, 0.0572958f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(Show(c.a) + " to " + Show(c.b));
    EXPECT_NEAR(c.degrees, Angle(c.a, c.b), 1e-4f);
  }
}

TEST(MathQuaternionLerp, ClampsNormalisesAndTakesTheShorterWay) {
  Quaternion a = IdentityRotation();
  Quaternion b = AngleAxis(90, vec3::up);
  EXPECT_SAME_ROTATION(a, Lerp(a, b, -1.0f), 1e-6f);
  EXPECT_SAME_ROTATION(b, Lerp(a, b, 2.0f), 1e-6f);
  // Halfway is the one inner point where a normalised blend must match the true angle, by
  // symmetry. Elsewhere its speed varies, which is why t = 0.3 below is checked for length alone.
  EXPECT_SAME_ROTATION(AngleAxis(45, vec3::up), Lerp(a, b, 0.5f), 1e-6f);
  // Without normalising, the blend at 0.3 would have a length of about 0.94.
  EXPECT_NEAR(1.0f, glm::length(Lerp(a, b, 0.3f)), 1e-6f);
  // -b is the same rotation; going through it the long way would pass 180 degrees.
  EXPECT_SAME_ROTATION(AngleAxis(45, vec3::up), Lerp(a, -b, 0.5f), 1e-6f);
}

TEST(MathSlerp, MovesAtConstantAngularSpeedClampedAndTheShorterWay) {
  Quaternion a = IdentityRotation();
  Quaternion b = AngleAxis(120, vec3::up);
  // Equal steps of t give equal angles: 0.25 of 120 is 30, and 0.75 is 90.
  EXPECT_SAME_ROTATION(AngleAxis(30, vec3::up), Slerp(a, b, 0.25f), 1e-6f);
  EXPECT_SAME_ROTATION(AngleAxis(90, vec3::up), Slerp(a, b, 0.75f), 1e-6f);
  EXPECT_SAME_ROTATION(a, Slerp(a, b, -0.5f), 1e-6f);
  EXPECT_SAME_ROTATION(b, Slerp(a, b, 1.5f), 1e-6f);
  // 10 and 350 are 20 degrees apart through zero, so the middle is 0; the long way would give 180.
  EXPECT_SAME_ROTATION(IdentityRotation(),
                       Slerp(AngleAxis(10, vec3::up), AngleAxis(350, vec3::up), 0.5f), 1e-6f);
  // Nearly equal rotations still give a unit result.
  Quaternion near = AngleAxis(1e-3f, vec3::right);
  // The usual slerp formula divides by the sine of the angle between the inputs, which is nearly
  // zero here.
  EXPECT_NEAR(1.0f, glm::length(Slerp(a, near, 0.5f)), 1e-6f);
}

TEST(MathRotateTowards, StepsByAtMostTheGivenAngleAndStopsAtTheTarget) {
  Quaternion from = IdentityRotation();
  Quaternion to = AngleAxis(90, vec3::up);
  EXPECT_SAME_ROTATION(AngleAxis(30, vec3::up), RotateTowards(from, to, 30), 1e-5f);
  EXPECT_SAME_ROTATION(to, RotateTowards(from, to, 90), 1e-6f);
  EXPECT_SAME_ROTATION(to, RotateTowards(from, to, 500), 1e-6f);
  EXPECT_SAME_ROTATION(from, RotateTowards(from, to, 0), 1e-6f);
  // No angle remains, so a step taken as a share of the remaining angle would divide by zero.
  EXPECT_SAME_ROTATION(to, RotateTowards(to, to, 10), 1e-6f);
}

TEST(MathRotateTowards, TurnsAwayForANegativeStepUpToTheOpposite) {
  Quaternion from = IdentityRotation();
  Quaternion to = AngleAxis(90, vec3::up);
  EXPECT_SAME_ROTATION(AngleAxis(-20, vec3::up), RotateTowards(from, to, -20), 1e-5f);
  // Turning away from 90 ends at -90, which is 180 from the target. Without that limit, -1000
  // would wrap to 80 and end up just 10 degrees from it.
  EXPECT_NEAR(180.0f, Angle(to, RotateTowards(from, to, -1000)), 1e-3f);
}

// --- Vectors, floats and colours ---------------------------------------------------------

TEST(MathVectorLerp, ClampsTToTheSegment) {
  Vector3 a{0, 0, 0};
  Vector3 b{10, -20, 4};
  // The zero tolerance asks for the end points themselves when t lies outside 0 to 1.
  EXPECT_VEC_NEAR(a, Lerp(a, b, -3.0f), 0.0f);
  EXPECT_VEC_NEAR(b, Lerp(a, b, 3.0f), 0.0f);
  EXPECT_VEC_NEAR(Vector3(2.5f, -5, 1), Lerp(a, b, 0.25f), 1e-6f);
}

TEST(MathVectorMoveTowards, StepsAlongTheLineWithoutOvershooting) {
  Vector3 target{3, 4, 0};
  // The target is 5 away, so a step of 1 covers a fifth of (3, 4, 0). A step of exactly 5 must
  // land on it without rounding.
  EXPECT_VEC_NEAR(Vector3(0.6f, 0.8f, 0), MoveTowards(vec3::zero, target, 1), 1e-6f);
  EXPECT_VEC_NEAR(target, MoveTowards(vec3::zero, target, 5), 0.0f);
  EXPECT_VEC_NEAR(target, MoveTowards(vec3::zero, target, 50), 0.0f);
  // With no distance left there is no direction to step along, and the result must not become NaN.
  EXPECT_VEC_NEAR(target, MoveTowards(target, target, 0), 0.0f);
}

TEST(MathFloat, HelpersMatchTheirDefinitions) {
  struct Case {
    const char* what;
    float actual;
    float expected;
  };
  // Some rows worth tracing: DeltaAngle answers in (-180, 180], so both half turns give 180.
  // LerpAngle does not wrap its result: 350 plus half of 20 is 360, and 10 plus the full -20 is
  // -10. PingPong(3, 2) has a period of 4 and is on its way down, so it gives 4 - 3 = 1; -1 wraps
  // to 3 and gives 1 too. InverseLerp(20, 10, 12.5) is -7.5 / -10 = 0.75.
  const Case cases[] = {
      {"Lerp mid", Lerp(2, 4, 0.5f), 3},
      {"Lerp below", Lerp(2, 4, -1), 2},
      {"Lerp above", Lerp(2, 4, 7), 4},
      {"LerpUnclamped above", LerpUnclamped(2, 4, 2), 6},
      {"LerpUnclamped below", LerpUnclamped(2, 4, -1), 0},
      {"MoveTowards step up", MoveTowards(1, 5, 1.5f), 2.5f},
      {"MoveTowards step down", MoveTowards(5, 1, 1.5f), 3.5f},
      {"MoveTowards no overshoot", MoveTowards(1, 2, 10), 2},
      {"DeltaAngle across zero", DeltaAngle(350, 10), 20},
      {"DeltaAngle backwards", DeltaAngle(10, 350), -20},
      {"DeltaAngle half turn", DeltaAngle(0, 180), 180},
      {"DeltaAngle negative half turn", DeltaAngle(0, -180), 180},
      {"DeltaAngle many turns", DeltaAngle(0, 725), 5},
      {"LerpAngle across zero", LerpAngle(350, 10, 0.5f), 360},
      {"LerpAngle clamps", LerpAngle(10, 350, 4), -10},
      {"InverseLerp mid", InverseLerp(10, 20, 12.5f), 0.25f},
      {"InverseLerp reversed", InverseLerp(20, 10, 12.5f), 0.75f},
      {"InverseLerp clamps", InverseLerp(10, 20, 40), 1},
      {"InverseLerp empty range", InverseLerp(5, 5, 7), 0},
      {"Repeat wraps", Repeat(370, 360), 10},
      {"Repeat negative", Repeat(-10, 360), 350},
      {"Repeat exact multiple", Repeat(720, 360), 0},
      {"Repeat hair below zero", Repeat(-1e-7f, 360), 0},
      {"Repeat zero length", Repeat(5, 0), 0},
      {"PingPong rising", PingPong(0.5f, 2), 0.5f},
      {"PingPong top", PingPong(2, 2), 2},
      {"PingPong falling", PingPong(3, 2), 1},
      {"PingPong second cycle", PingPong(5, 2), 1},
      {"PingPong back at zero", PingPong(4, 2), 0},
      {"PingPong negative", PingPong(-1, 2), 1},
      {"PingPong zero length", PingPong(3, 0), 0},
  };
  for (const Case& c : cases) {
    EXPECT_NEAR(c.expected, c.actual, 1e-4f) << c.what;
  }
}

TEST(MathVector, NormalizedKeepsZeroVectorsZero) {
  EXPECT_VEC_NEAR(Vector3(0.6f, 0.8f, 0), Normalized({3, 4, 0}), 1e-6f);
  EXPECT_VEC_NEAR(vec3::zero, Normalized(vec3::zero), 0.0f);
  // A vector this short counts as zero, so normalising does not blow up rounding noise into a
  // direction.
  EXPECT_VEC_NEAR(vec3::zero, Normalized({1e-7f, 0, 0}), 0.0f);
}

TEST(MathVector, ProjectOnPlaneDropsTheNormalComponent) {
  EXPECT_VEC_NEAR(Vector3(1, 0, 2), ProjectOnPlane({1, 5, 2}, vec3::up), 1e-6f);
  // The normal's length and sign must not matter, so (0, -3, 0) drops the same component as up.
  EXPECT_VEC_NEAR(Vector3(1, 0, 2), ProjectOnPlane({1, 5, 2}, {0, -3, 0}), 1e-6f);
  // Half of (1, 1, 0) is the part of right along the normal; taking it away leaves (0.5, -0.5, 0).
  EXPECT_VEC_NEAR(Vector3(0.5f, -0.5f, 0), ProjectOnPlane(vec3::right, {1, 1, 0}), 1e-6f);
  EXPECT_VEC_NEAR(Vector3(1, 5, 2), ProjectOnPlane({1, 5, 2}, vec3::zero), 0.0f);
}

TEST(MathColor, LerpClampsEveryChannel) {
  Color a{0, 0.5f, 1, 0};
  Color b{1, 0.5f, 0, 1};
  // The ends are compared exactly, alpha included, as t is clamped before it can push a channel
  // outside its end values.
  EXPECT_EQ(a, Lerp(a, b, -2));
  EXPECT_EQ(b, Lerp(a, b, 2));
  Color mid = Lerp(a, b, 0.25f);
  EXPECT_FLOAT_EQ(0.25f, mid.r);
  EXPECT_FLOAT_EQ(0.5f, mid.g);
  EXPECT_FLOAT_EQ(0.75f, mid.b);
  EXPECT_FLOAT_EQ(0.25f, mid.a);
}

TEST(MathCompare, ApproximatelyAndSameRotationUseTheirTolerance) {
  // No tolerance is passed, so these pairs bracket the default: near 1, a gap of 9e-6 passes and
  // one of 1e-4 fails.
  EXPECT_TRUE(Approximately(1.0f, 1.000009f));
  EXPECT_FALSE(Approximately(1.0f, 1.0001f));
  EXPECT_TRUE(Approximately(Vector3(1, 2, 3), Vector3(1, 2, 3.000005f)));
  EXPECT_FALSE(Approximately(Vector3(1, 2, 3), Vector3(1, 2.01f, 3)));
  Quaternion q = Euler(10, 20, 30);
  EXPECT_TRUE(SameRotation(q, -q));
  // One degree of roll is enough to tell two rotations apart at the default tolerance.
  EXPECT_FALSE(SameRotation(q, Euler(10, 20, 31)));
}

}  // namespace
}  // namespace scramble
