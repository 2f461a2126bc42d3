// The online services in a whole match on the embedded backend: bots register and add their
// friends, the winner's own device reports the win, and the report ends with the leaderboard.

#include "sim/MatchRunner.h"

#include <gtest/gtest.h>

namespace scramble::sim {
namespace {

std::string WinnerName(const MatchOutcome& out) {
  for (const RoomReport& room : out.report.rooms) {
    if (room.winner) return room.winner->name;
  }
  return "";
}

TEST(OnlineSection, TheLeaderboardTopsWithTheWinnerAndEveryBotHasItsFriends) {
  SimOptions o;
  o.players = 4;
  o.seed = 1;
  MatchOutcome out = RunLocalMatch(o, {});
  ASSERT_FALSE(out.stalled) << *out.stalled;
  const std::string winner = WinnerName(out);
  ASSERT_FALSE(winner.empty()) << "this seed has a winner";
  const auto& top = out.report.sections["leaderboard"]["top"];
  ASSERT_EQ(top.size(), 1u) << out.report.sections["leaderboard"].dump();
  EXPECT_EQ(top[0]["name"], winner);
  EXPECT_EQ(top[0]["wins"], 1);
  const auto& friends = out.report.sections["friends"];
  ASSERT_EQ(friends.size(), 4u);
  for (const auto& f : friends) EXPECT_EQ(f["friends"], 3) << f.dump();

  // The same seed gives the same report, byte for byte.
  MatchOutcome again = RunLocalMatch(o, {});
  EXPECT_EQ(ToJson(again.report).dump(), ToJson(out.report).dump());
}

TEST(OnlineSection, NamesakesOfTheWinnerDoNotReportItsWin) {
  // Every player has the same nickname: only the device whose player won reports.
  SimOptions o;
  o.players = 4;
  o.seed = 1;
  o.nicknames = {"Twin", "Twin", "Twin", "Twin"};
  MatchOutcome out = RunLocalMatch(o, {});
  ASSERT_FALSE(out.stalled) << *out.stalled;
  ASSERT_EQ(WinnerName(out), "Twin");
  const auto& top = out.report.sections["leaderboard"]["top"];
  ASSERT_EQ(top.size(), 1u) << out.report.sections["leaderboard"].dump();
  EXPECT_EQ(top[0]["name"], "Twin");
  EXPECT_EQ(top[0]["wins"], 1);
}

}  // namespace
}  // namespace scramble::sim
