// The avatar's input switch and the rule that sends an idle player back to the lobby.

#include "AvatarSim.h"

#include <gmock/gmock.h>

#include "chat/MultiplayerChat.h"

namespace scramble::testing {
namespace {

bool InTheMatch() { return Room::InRoom() && SceneManager::GetActiveScene().name == "AvatarRound"; }

TEST(PlayerInputSwitch, TheAvatarCannotMoveUntilControlsAreEnabled) {
  AvatarSim sim({.players = 1});
  ASSERT_NO_FATAL_FAILURE(sim.StartRound());
  Object* avatar = sim.Avatar(0, 0);
  const Vector3 start = sim.In(0, [&] { return avatar->position(); });
  sim.InputOf(0).SetAxis("Vertical", 1);
  sim.InputOf(0).Tap(KeyCode::Space);
  sim.RunFor(1);
  EXPECT_LT(sim.In(0, [&] { return Distance(avatar->position(), start); }), 0.05f);
  sim.EnableControls(0);
  sim.RunFor(1);
  EXPECT_GT(sim.In(0, [&] { return avatar->position().z - start.z; }), 3.0f);
}

TEST(PlayerInputSwitch, WhileTheChatIsBeingTypedTheAvatarGetsNoInputAndThePlayerCountsAsIdle) {
  AvatarSim sim({.players = 1});
  ASSERT_NO_FATAL_FAILURE(sim.StartRound());
  sim.EnableControls(0);
  Object* avatar = sim.Avatar(0, 0);
  auto* input = sim.In(0, [&] { return avatar->GetComponent<PlayerInput>(); });
  const Vector3 start = sim.In(0, [&] { return avatar->position(); });
  const float touched = input->lastTimeTouched;
  sim.In(0, [] { MultiplayerChat::chatOpen.set(true); });
  sim.InputOf(0).SetAxis("Vertical", 1);
  sim.RunFor(1);
  EXPECT_LT(sim.In(0, [&] { return Distance(avatar->position(), start); }), 0.05f);
  EXPECT_EQ(input->lastTimeTouched, touched);
  sim.In(0, [] { MultiplayerChat::chatOpen.set(false); });
  sim.RunFor(1);
  EXPECT_GT(sim.In(0, [&] { return avatar->position().z - start.z; }), 3.0f);
  // Steering again counts as touching the controls (the grace after creation put the first
  // value in the future, so compare with the clock, not with it).
  EXPECT_NEAR(input->lastTimeTouched, sim.In(0, [] { return Time::time(); }), 0.05f);
}

struct IdleCase {
  const char* what;
  float inputUntil;       // seconds after the round started during which the player steers
  bool freezeAtInputEnd;  // eliminated (input switch off) when the input stops
  float stillInAt;        // still in the match at this moment
  float goneBy;           // back in the lobby by this moment
};

class IdleRule : public ::testing::TestWithParam<IdleCase> {};

TEST_P(IdleRule, APlayerWhoGivesNoInputForThirtySecondsLeavesTheMatch) {
  const IdleCase c = GetParam();
  AvatarSim sim({.players = 1});
  ASSERT_NO_FATAL_FAILURE(sim.StartRound());
  // The avatar's creation moment, from the grace its input component gave itself then.
  const double created = sim.In(0, [] {
    return static_cast<double>(AvatarSim::LocalAvatar()->GetComponent<PlayerInput>()->lastTimeTouched -
                               PlayerInput::kGraceAfterCreation);
  });
  const auto now = [&] { return sim.In(0, [] { return static_cast<double>(Time::time()); }) - created; };
  sim.EnableControls(0);
  if (c.inputUntil > 0) {
    // Steering to and fro keeps the avatar on the course.
    while (now() < c.inputUntil) {
      sim.InputOf(0).SetAxis("Horizontal", static_cast<int>(now()) % 2 == 0 ? 1.0f : -1.0f);
      sim.Frame();
    }
    sim.InputOf(0).ClearAxes();
    if (c.freezeAtInputEnd) {
      sim.In(0, [] { AvatarSim::LocalAvatar()->GetComponent<PlayerDeathHandler>()->Eliminated(false); });
      // Whatever the player presses now reaches nothing.
      sim.InputOf(0).SetAxis("Vertical", 1);
    }
  }
  while (now() < c.stillInAt) sim.Frame();
  EXPECT_TRUE(sim.In(0, InTheMatch)) << "left at " << now() << " s";
  while (now() < c.goneBy) sim.Frame();
  sim.RunFor(0.1);
  EXPECT_FALSE(sim.In(0, [] { return Room::InRoom(); }));
  EXPECT_EQ(sim.In(0, [] { return SceneManager::GetActiveScene().name; }), "MainScene");
}

INSTANTIATE_TEST_SUITE_P(
    Cases, IdleRule,
    ::testing::Values(IdleCase{"NeverTouchedLeavesFortySecondsAfterCreation", 0, false, 39.5f, 40.3f},
                      IdleCase{"StopsSteeringAtFifteenSeconds", 15, false, 44.5f, 45.3f},
                      IdleCase{"FrozenByEliminationAtTwentySeconds", 20, true, 49.5f, 50.3f}),
    [](const auto& info) { return std::string(info.param.what); });

}  // namespace
}  // namespace scramble::testing
