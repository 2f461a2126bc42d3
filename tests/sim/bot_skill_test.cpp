// Bots' skill levels: easy bots leave a race's places open for longer than the bots of
// before, and normal bots are the bots of before.

#include "sim/MatchRunner.h"

#include <gtest/gtest.h>

namespace scramble::sim {
namespace {

/// Seconds of the first round (a race) of an 8-bot match at `skill`, over seeds 1 to 3.
double FirstRaceSeconds(const std::string& skill) {
  std::string error;
  const auto maps = ResolveMaps({"Staircase Sprint", "Rush Road", "Spin Cycle", "Hex Drop", "Zigzag Climb"}, error);
  EXPECT_TRUE(maps) << error;
  double total = 0;
  for (std::uint64_t seed = 1; seed <= 3; ++seed) {
    SimOptions o;
    o.players = 8;
    o.seed = seed;
    o.maps = *maps;
    o.botSkill = skill;
    const MatchOutcome out = RunLocalMatch(o, {});
    EXPECT_FALSE(out.broken) << out.broken.value_or("");
    EXPECT_FALSE(out.stalled) << out.stalled.value_or("");
    if (out.report.rooms.empty() || out.report.rooms[0].rounds.empty()) return 0;
    total += out.report.rooms[0].rounds[0].seconds;
  }
  return total;
}

TEST(BotSkill, EasyBotsTakeLongerOverARaceThanNormalOnes) {
  const double easy = FirstRaceSeconds("easy");
  const double normal = FirstRaceSeconds("normal");
  EXPECT_GT(easy, normal * 1.1) << "easy " << easy << " s, normal " << normal << " s over three races";
}

TEST(BotSkill, AnUnknownLevelIsRefused) {
  SimOptions o;
  o.botSkill = "expert";
  EXPECT_EQ(Validate(o), "--bot-skill must be easy, normal or hard");
}

}  // namespace
}  // namespace scramble::sim
