// The round rules: places per round and the timer and its text.

#include "content/GameContent.h"
#include "RoundProbe.h"
#include "RoundSim.h"

#include <gtest/gtest.h>

#include <limits>

namespace scramble::testing {
namespace {

// --- places ------------------------------------------------------------------------------------

struct PlacesRow {
  // Stored as "NumOfPlayers" before the map is made; it is the count at match start, not the
  // players still in the round.
  int players;
  int places[5];  // rounds 1 to 5
};

// Every row of the table at both of its edges, and a full room.
constexpr PlacesRow kPlacesTable[] = {
    {1, {3, 1, 1, 1, 1}},     {5, {3, 1, 1, 1, 1}},    {6, {7, 4, 1, 1, 1}},
    {10, {7, 4, 1, 1, 1}},    {11, {10, 5, 1, 1, 1}},  {15, {10, 5, 1, 1, 1}},
    {16, {15, 10, 5, 1, 1}},  {20, {15, 10, 5, 1, 1}}, {21, {23, 14, 8, 1, 1}},
    {30, {23, 14, 8, 1, 1}},
};

TEST(RoundRules, PlacesFollowThePlayerCountAtMatchStartAndTheRound) {
  WorldSettings settings;
  // The map template loaded below comes from the game's content, so the world needs it from the
  // start.
  settings.content = content::MakeGameContent();
  World world(std::move(settings));
  World::Scope scope(world);
  for (const PlacesRow& row : kPlacesTable) {
    for (int round = 0; round < 5; ++round) {
      // Both preferences must be set before the map is made, because the places are read straight
      // after it with no frame in between. With 16 players and round index 1 the result is 10.
      PlayerPrefs::SetInt("NumOfPlayers", row.players);
      PlayerPrefs::SetInt("GameModeOrder", round);
      Object* map = Instantiate(Resources::Load("GameModes/GameMode0"));
      ASSERT_NE(map, nullptr);
      auto* rules = map->GetComponent<GameModeHandler>();
      EXPECT_EQ(rules->totalToQualify, row.places[round])
          << row.players << " players, round " << round + 1;
      EXPECT_EQ(rules->playersToQualify, rules->totalToQualify);
      Destroy(map);
      // A frame passes so that the destroyed map is gone before the next one is made.
      world.Step(0.02f);
    }
  }
}

// --- the timer ---------------------------------------------------------------------------------

TEST(RoundRules, TimeLeftShowsWholeMinutesAndSecondsAndNeverGoesBelowZero) {
  // Fractions are cut, not rounded: 65.9 s gives 65 whole seconds, shown as 01:05, and 0.4 s
  // already shows 00:00.
  const std::pair<float, const char*> cases[] = {
      {65.9f, "01:05"}, {59.99f, "00:59"}, {600, "10:00"}, {0.4f, "00:00"},
      {0, "00:00"},     {-0.5f, "00:00"},  {-75, "00:00"},
  };
  for (auto [seconds, text] : cases) {
    EXPECT_EQ(GameModeHandler::FormatTimeLeft(seconds), text) << seconds;
  }
}

TEST(RoundRules, AMapMadeLateCountsItsGraceAndTimerFromTheAgreedMoment) {
  WorldSettings settings;
  settings.content = content::MakeGameContent();
  World world(std::move(settings));
  World::Scope scope(world);
  struct Case {
    float late;
    float graceUsed;    // tSinceLoad afterwards
    float timerGone;    // seconds taken off the round time
  };
  const float nan = std::numeric_limits<float>::quiet_NaN();
  // Lateness uses up the ten seconds of grace first, and only the rest comes off the timer: 12.5 s
  // late gives 10 and 2.5. Negative and NaN lateness count as none.
  const Case cases[] = {{7, 7, 0}, {10, 10, 0}, {12.5f, 10, 2.5f}, {0, 0, 0}, {-3, 0, 0}, {nan, 0, 0}};
  for (const Case& c : cases) {
    Object* map = Instantiate(Resources::Load("GameModes/GameMode0"));
    auto* rules = map->GetComponent<GameModeHandler>();
    // Read before catching up, so the check holds whatever the map's round time is.
    const float roundTime = rules->timeToCompleteLevel;
    rules->CatchUp(c.late);
    EXPECT_FLOAT_EQ(rules->tSinceLoad, c.graceUsed) << c.late << " s late";
    EXPECT_FLOAT_EQ(rules->timeToCompleteLevel, roundTime - c.timerGone) << c.late << " s late";
    Destroy(map);
    world.Step(0.02f);
  }
}

TEST(RoundRules, TheTimerStandsStillForTenSecondsAfterTheMapAppears) {
  RoundSim sim(Peers(1));
  sim.StartRound();
  ASSERT_TRUE(sim.RunUntilAll([](int) { return Rules() != nullptr; }, 15));
  sim.Frame();
  sim.In(0, [] { EXPECT_EQ(TextOf("timeLeftTxt"), "01:30"); });  // map 0: 90 s
  sim.RunFor(9.8);
  sim.In(0, [] { EXPECT_EQ(TextOf("timeLeftTxt"), "01:30"); });
  // This makes 15.3 s in all. Less the ten of grace, about 5.3 s have run off the 90, and 84.7
  // shows as 01:24.
  sim.RunFor(5.5);
  sim.In(0, [] { EXPECT_EQ(TextOf("timeLeftTxt"), "01:24"); });
}

}  // namespace
}  // namespace scramble::testing
