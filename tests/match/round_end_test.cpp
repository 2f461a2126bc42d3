// How rounds end and who qualifies, played on the real maps by real avatars on several peers.

#include "avatar/RaceEnd.h"
#include "AvatarProbe.h"
#include "RoundSim.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace scramble::testing {
namespace {

// --- how a round ends --------------------------------------------------------------------------

/// Runs until every peer's map and own avatar (or spectator camera) exist.
void PlayUntilSpawned(RoundSim& sim) {
  sim.StartRound();
  ASSERT_TRUE(sim.RunUntilAll([](int) { return Rules() && NetManager()->spawned; }, 20));
  sim.RunFor(0.5);
}

/// Puts peer i's own avatar at a point of its map (the owner decides its avatar's fate).
void MoveAvatar(RoundSim& sim, int i, const Vector3& where) {
  sim.In(i, [&] {
    Object* avatar = LocalAvatar();
    ASSERT_NE(avatar, nullptr) << "peer " << i << " has no avatar";
    avatar->SetPosition(where);
  });
}

const Vector3 kFinishOfMap0{0, 4, 70};
const Vector3 kBelowTheArena{0, -30, 0};

/// Shortens the round on every peer: `seconds` left once the grace period is over.
void ShortenRound(RoundSim& sim, float seconds) {
  for (int i = 0; i < sim.size(); ++i) {
    sim.In(i, [&] { Rules()->timeToCompleteLevel = seconds; });
  }
}

bool RoundOver() { return GameModeHandler::roundEnded.get(); }

TEST(RoundRules, ARaceEndsWhenTimeRunsOutAndWhoeverHasNotFinishedIsOut) {
  // Three places, two finishers: the third player is out when the time is up.
  RoundSim sim(Peers(3));
  PlayUntilSpawned(sim);
  ShortenRound(sim, 3);
  MoveAvatar(sim, 0, kFinishOfMap0);
  MoveAvatar(sim, 1, kFinishOfMap0);
  sim.RunFor(2);
  for (int i = 0; i < 3; ++i) {
    sim.In(i, [&] {
      EXPECT_FALSE(RoundOver()) << "peer " << i;
      EXPECT_EQ(Rules()->playersToQualify, 1) << "peer " << i;
      EXPECT_EQ(TextOf("qualifiedText"), "2/3") << "peer " << i;
      EXPECT_EQ(TextOf("qualified/eliminated"), "Qualified:") << "peer " << i;
    });
  }
  ASSERT_TRUE(sim.RunUntilAll([](int) { return RoundOver(); }, 15));
  sim.RunFor(0.5);
  for (int i = 0; i < 3; ++i) {
    sim.In(i, [&] {
      EXPECT_FALSE(ElimOf(sim.player(0)));
      EXPECT_FALSE(ElimOf(sim.player(1)));
      EXPECT_TRUE(ElimOf(sim.player(2))) << "peer " << i;
    });
  }
  sim.In(2, [] { EXPECT_TRUE(EliminatedShown()); });
  sim.In(0, [] { EXPECT_TRUE(WinnerShown()); });

  // The master moves everybody on 5 s after the end.
  sim.RunFor(4);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(sim.activeScene(i), "Game");
  ASSERT_TRUE(sim.RunUntilAll([&](int i) { return sim.activeScene(i) == "Eliminated"; }, 3));
}

TEST(RoundRules, ARaceEndsWhenTheLastPlaceIsTaken) {
  // Round 2 of a match of two has one place.
  RoundSim sim(Peers(2).Round(1));
  PlayUntilSpawned(sim);
  sim.In(0, [] { ASSERT_EQ(Rules()->totalToQualify, 1); });
  const Vector3 finish = sim.In(0, [] { return FindObjectOfType<RaceEnd>()->object().position(); });
  MoveAvatar(sim, 1, finish);
  ASSERT_TRUE(sim.RunUntilAll([](int) { return RoundOver(); }, 3));
  sim.RunFor(0.5);
  for (int i = 0; i < 2; ++i) {
    sim.In(i, [&] {
      EXPECT_EQ(TextOf("qualifiedText"), "1/1") << "peer " << i;
      EXPECT_FALSE(ElimOf(sim.player(1))) << "peer " << i;
      EXPECT_TRUE(ElimOf(sim.player(0))) << "peer " << i;
    });
  }
  sim.In(0, [] {
    EXPECT_TRUE(EliminatedShown());
    EXPECT_EQ(LocalAvatar(), nullptr);
  });
  // The player who did not finish keeps a frozen avatar; the finisher's is gone.
  sim.In(1, [&] { EXPECT_EQ(AvatarOwners(), std::vector<PlayerHandle>{sim.player(0)}); });
}

TEST(RoundRules, ARoundEndsWhenNoAvatarIsLeft) {
  // A match of one: three places, the only player finishes and its avatar leaves.
  RoundSim sim(Peers(1));
  PlayUntilSpawned(sim);
  MoveAvatar(sim, 0, kFinishOfMap0);
  ASSERT_TRUE(sim.RunUntilAll([](int) { return RoundOver(); }, 3));
  sim.In(0, [&] {
    EXPECT_EQ(Rules()->playersToQualify, 2);
    EXPECT_EQ(Rules()->playersAlive, 0);
    EXPECT_FALSE(ElimOf(sim.player(0)));
    EXPECT_TRUE(WinnerShown());
  });
}

struct SurvivalCase {
  const char* name;
  std::vector<int> fall;       // peers whose avatars fall off
  std::vector<int> qualified;  // expected survivors
  bool endsEarly;              // nobody left: the round ends before the time
};

class SurvivalTest : public ::testing::TestWithParam<SurvivalCase> {};

TEST_P(SurvivalTest, EveryoneStillStandingAtTheEndQualifies) {
  const SurvivalCase& c = GetParam();
  RoundSim sim(Peers(2).Round(2));  // map 4: one life, survival
  PlayUntilSpawned(sim);
  sim.In(0, [] { ASSERT_TRUE(Rules()->survivalMode); });
  ShortenRound(sim, 4);
  for (int i : c.fall) MoveAvatar(sim, i, kBelowTheArena);
  sim.RunFor(1);
  sim.In(0, [&] {
    EXPECT_EQ(TextOf("qualified/eliminated"), "Eliminated:");
    if (!c.endsEarly) {
      EXPECT_EQ(TextOf("qualifiedText"), std::to_string(c.fall.size()) + "/2");
    }
    EXPECT_EQ(RoundOver(), c.endsEarly);
  });
  ASSERT_TRUE(sim.RunUntilAll([](int) { return RoundOver(); }, 15));
  sim.RunFor(0.5);
  for (int i = 0; i < 2; ++i) {
    const bool survives = std::count(c.qualified.begin(), c.qualified.end(), i) > 0;
    for (int j = 0; j < 2; ++j) {
      EXPECT_EQ(sim.In(j, [&] { return ElimOf(sim.player(i)); }), !survives)
          << "player " << i << " as seen by peer " << j;
    }
    sim.In(i, [&] {
      EXPECT_EQ(WinnerShown(), survives) << "peer " << i;
      EXPECT_EQ(LocalAvatar(), nullptr) << "a survivor's avatar leaves at the end, peer " << i;
    });
  }
  for (int i = 0; i < 2; ++i) {
    sim.In(i, [] { EXPECT_TRUE(AvatarOwners().empty()); });
  }
}

INSTANTIATE_TEST_SUITE_P(RoundRules, SurvivalTest,
                         ::testing::Values(SurvivalCase{"OneSurvivor", {1}, {0}, false},
                                           SurvivalCase{"NobodyLeft", {0, 1}, {}, true},
                                           SurvivalCase{"BothSurvive", {}, {0, 1}, false}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace scramble::testing
