// Bot decisions: steering in camera terms, following a route, jumping, keeping to safe ground.

#include "bots/BotSteering.h"

#include "platform/engine.h"

#include <gtest/gtest.h>

namespace scramble::bots {
namespace {

class BotSteeringTest : public ::testing::Test {
 protected:
  World world;
  World::Scope scope{world};
  BotSkill Perfect() {
    BotSkill s;
    s.speed = 1;
    s.reaction = 0.0f;
    s.mistakesPerMinute = 0;
    s.jumpLead = 1;
    return s;
  }
};

TEST_F(BotSteeringTest, AxesAreRelativeToTheCameraHeading) {
  struct Case {
    Vector3 direction;
    float yaw;
    float horizontal, vertical;
  };
  const std::vector<Case> cases = {
      {{0, 0, 1}, 0, 0, 1},     // ahead of a camera looking along +Z
      {{1, 0, 0}, 0, 1, 0},     // to its right
      {{1, 0, 0}, 90, 0, 1},    // a camera turned right looks along +X
      {{0, 0, 1}, 180, 0, -1},  // behind a camera turned round
      {{0, 5, 0}, 0, 0, 0},     // straight up: no steering
  };
  for (const Case& c : cases) {
    BotCommand cmd = BotSteering::AxesFor(c.direction, c.yaw, 1);
    EXPECT_NEAR(cmd.horizontal, c.horizontal, 1e-4f) << c.yaw;
    EXPECT_NEAR(cmd.vertical, c.vertical, 1e-4f) << c.yaw;
  }
}

TEST_F(BotSteeringTest, FollowsTheRoutePointByPointAndJumpsAtJumpPoints) {
  Route route;
  route.points = {{{0, 0, 10}, false, 1}, {{10, 0, 10}, true, 1}, {{10, 0, 20}, false, 1}};
  BotSteering bot(Perfect());
  BotSense s;
  s.position = {0, 0, 0};
  BotCommand c = bot.Think(s, route);
  EXPECT_GT(c.vertical, 0.9f);
  EXPECT_FALSE(c.jump);

  s.position = {0, 0, 9.5f};  // reached the first point: now towards the jump point on the right
  s.time = 0.1f;
  c = bot.Think(s, route);
  EXPECT_EQ(bot.nextPoint(), 1);
  EXPECT_GT(c.horizontal, 0.9f);
  EXPECT_FALSE(c.jump);

  s.position = {8.8f, 0, 10};  // inside the point's radius, not yet at its take-off distance
  s.time = 0.2f;
  c = bot.Think(s, route);
  EXPECT_EQ(bot.nextPoint(), 1);
  EXPECT_FALSE(c.jump);

  s.position = {9.1f, 0, 10};  // at its take-off distance: it jumps and heads on
  s.time = 0.3f;
  c = bot.Think(s, route);
  EXPECT_TRUE(c.jump);
  EXPECT_EQ(bot.nextPoint(), 2);
}

TEST_F(BotSteeringTest, ASlowLookerStillTakesOffAtItsJumpPointAndNeverInTheAir) {
  Route route;
  route.points = {{{0, 0, 10}, true, 1.5f}, {{0, 0, 20}, false, 1.5f}};
  BotSkill skill = Perfect();
  skill.reaction = 0.5f;  // looks twice a second
  BotSteering bot(skill);
  BotSense s;
  s.position = {0, 0, 5};
  EXPECT_FALSE(bot.Think(s, route).jump);

  // Between two looks: in the air over the point nothing happens, back on the ground it jumps.
  s.time = 0.1f;
  s.position = {0, 0, 9.5f};
  s.grounded = false;
  EXPECT_FALSE(bot.Think(s, route).jump);
  EXPECT_EQ(bot.nextPoint(), 0);
  s.time = 0.12f;
  s.grounded = true;
  EXPECT_TRUE(bot.Think(s, route).jump);
  EXPECT_EQ(bot.nextPoint(), 1);
}

TEST_F(BotSteeringTest, ABotThatMakesNoProgressJumpsThenSidesteps) {
  Route route;
  route.points = {{{0, 0, 30}, false, 1}};
  BotSteering bot(Perfect());
  BotSense s;
  bool jumped = false;
  float sideways = 0;
  for (int i = 0; i < 250; ++i) {  // 5 s against a wall at the same spot
    s.time = i * 0.02f;
    BotCommand c = bot.Think(s, route);
    if (s.time < 1.0f) {
      EXPECT_FALSE(c.jump) << s.time;
    }
    jumped |= c.jump;
    sideways = std::max(sideways, std::abs(c.horizontal));
  }
  EXPECT_TRUE(jumped);
  EXPECT_GT(sideways, 0.9f);
}

TEST_F(BotSteeringTest, OnSurvivalMapsABotNearTheEdgeHeadsBackToTheMiddle) {
  Route route;
  route.survival = true;
  route.safeCentre = {0, 0, 0};
  route.safeRadius = 10;
  BotSteering bot(Perfect());
  BotSense s;
  s.position = {9, 0, 0};
  BotCommand c = bot.Think(s, route);
  EXPECT_LT(c.horizontal, -0.9f);  // towards -X, the middle
  for (int i = 0; i < 500; ++i) {  // and wanders inside, never towards the rim
    s.time += 0.02f;
    c = bot.Think(s, route);
    s.position += Vector3(c.horizontal, 0, c.vertical) * 0.1f;
    ASSERT_LT(Magnitude(s.position), 10.0f);
  }
}

TEST_F(BotSteeringTest, SkillsComeFromTheWorldSeed) {
  auto draw = [](std::uint64_t seed) {
    WorldSettings settings;
    settings.seed = seed;
    World w(std::move(settings));
    World::Scope scope(w);
    return BotSkill::Draw();
  };
  BotSkill a = draw(4), b = draw(4), c = draw(5);
  EXPECT_EQ(a.speed, b.speed);
  EXPECT_EQ(a.reaction, b.reaction);
  EXPECT_NE(a.speed, c.speed);
  EXPECT_GE(a.speed, 0.8f);
  EXPECT_LE(a.speed, 1.0f);
}

}  // namespace
}  // namespace scramble::bots
