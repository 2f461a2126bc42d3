// How a bot reads the sweepers and pendulums of a course: where it reckons they will be, when it
// jumps an arm, when it lets a ball pass, and how it steers after a knock.

#include "runtime/EngineFixture.h"

#include "bots/BotObstacles.h"
#include "content/ObstacleKit.h"

#include <cmath>

namespace scramble::testing {
namespace {

using bots::BotCommand;
using bots::BotObstacles;
using bots::BotSense;
using bots::HazardShape;
using bots::ObstacleSkill;
using bots::Route;

class BotObstaclesTest : public EngineTest {
 protected:
  Object& root = Object::Create("Map");
  BotObstacles bot{ObstacleSkill{0.2f, 0}};

  BotSense StandingAt(const Vector3& feet) {
    BotSense s;
    s.position = feet;
    s.grounded = true;
    s.time = world.time();
    return s;
  }
  /// The command for running along +Z (camera looking along +Z) after the obstacles' say.
  BotCommand RunForward(const Vector3& feet, const Vector3& momentum = vec3::zero, bool grounded = true) {
    BotCommand c;
    c.vertical = 1;
    BotSense s = StandingAt(feet);
    s.grounded = grounded;
    Route route;
    route.points.push_back({Vector3(0, 0, 30)});
    route.points.push_back({Vector3(-8, 0, 2)});
    bot.Adjust(c, s, route, momentum);
    return c;
  }
};

TEST_F(BotObstaclesTest, ReckonsWhereATurningArmWillBe) {
  content::Sweeper(root, "Sweeper", Vector3(0, 0, 0), 6, 0.1f, 0.6f, 90, Vector3(-0.7f, 0, 0));
  Run(1);
  const std::vector<HazardShape> now = BotObstacles::Forecast(0);
  const std::vector<HazardShape> later = BotObstacles::Forecast(1);
  ASSERT_EQ(now.size(), 1u);
  ASSERT_EQ(later.size(), 1u);
  const Vector3 tipNow = Distance(now[0].a, Vector3(0)) > Distance(now[0].b, Vector3(0)) ? now[0].a : now[0].b;
  const Vector3 tipLater = Distance(later[0].a, Vector3(0)) > Distance(later[0].b, Vector3(0)) ? later[0].a : later[0].b;
  // A quarter turn about +Y takes +X to -Z.
  EXPECT_NEAR(Angle(tipNow, tipLater), 90, 1);
  EXPECT_GT(Dot(Cross(tipNow, tipLater), vec3::up), 0.0f);
  EXPECT_TRUE(later[0].arm);
  EXPECT_NEAR(later[0].top, 0.7f, 1e-4f);
  // Run on for a second: where it was reckoned to be.
  Run(50);
  const std::vector<HazardShape> then = BotObstacles::Forecast(0);
  EXPECT_LT(Distance(then[0].a, later[0].a) + Distance(then[0].b, later[0].b), 0.1f);
}

TEST_F(BotObstaclesTest, JumpsALowArmJustBeforeItArrivesAndNotEarlier) {
  // The arm turns towards a bot standing 5 units out at -90° (on -Z), a quarter turn away.
  content::Sweeper(root, "Sweeper", Vector3(0, 0, 0), 8, 0.1f, 0.6f, 90, Vector3(-0.7f, 0, 0));
  Run(1);
  const Vector3 feet(0, 0, -5);
  EXPECT_FALSE(RunForward(feet).jump) << "a second away";
  bool jumped = false;
  float jumpedAt = 0;
  for (int i = 0; i < 60 && !jumped; ++i) {
    Run(1);
    BotCommand c;  // standing: no steering, so the arm comes to it
    BotSense s = StandingAt(feet);
    Route route;
    route.survival = true;
    bot.Adjust(c, s, route, vec3::zero);
    if (c.jump) {
      jumped = true;
      jumpedAt = world.time();
    }
  }
  ASSERT_TRUE(jumped);
  // The arm (0.4 wide, the body 0.5 round) reaches it about a second after it was at +X.
  EXPECT_GT(jumpedAt, 0.6f);
  EXPECT_LT(jumpedAt, 1.0f);
}

TEST_F(BotObstaclesTest, StopsForABallAboutToCrossItsWayAndGoesOnceItHasPassed) {
  // A ball swinging across X at z = 3, at the bottom of its swing now.
  content::Pendulums(root, "Balls", {Vector3(0, 8.2f, 3)}, 7, 1.8f, {-0.15f});
  Run(1);
  const BotCommand waiting = RunForward(Vector3(0, 0, 0));
  EXPECT_EQ(waiting.vertical, 0) << "ran into the ball";
  Run(60);  // it swings out to the side
  const BotCommand going = RunForward(Vector3(0, 0, 0));
  EXPECT_EQ(going.vertical, 1);
}

TEST_F(BotObstaclesTest, SteersBackTowardsTheRouteWhileKnockedThroughTheAir) {
  content::Sweeper(root, "Sweeper", Vector3(50, 0, 50), 2, 0.1f, 0.6f, 90, Vector3(-0.7f, 0, 0));
  Run(1);
  // Knocked out to +X of the route's nearest point (-8, 0, 2): it steers back to -X.
  const BotCommand c = RunForward(Vector3(-2, 3, 2), Vector3(12, 5, 0), false);
  EXPECT_TRUE(bot.recovering());
  EXPECT_LT(c.horizontal, -0.9f);
  EXPECT_FALSE(c.jump);
  RunForward(Vector3(-5, 0, 2), vec3::zero, true);
  EXPECT_FALSE(bot.recovering());
}

TEST_F(BotObstaclesTest, LeavesMapsWithoutObstaclesToTheRouteAndDrawsNoSkillThere) {
  Run(1);
  BotObstacles fresh;
  BotCommand c;
  c.vertical = 1;
  BotSense s = StandingAt(Vector3(0, 3, 0));
  s.grounded = false;
  fresh.Adjust(c, s, Route{}, Vector3(12, 5, 0));
  EXPECT_EQ(c.vertical, 1);
  EXPECT_FALSE(fresh.recovering());
  EXPECT_FALSE(fresh.skill().has_value());
}

}  // namespace
}  // namespace scramble::testing
