// A balance campaign: seeds parsed from ranges, one match per seed on several threads with the
// same report as on one, and per map what its rounds came to.
#include "sim/Balance.h"

#include <gtest/gtest.h>

namespace scramble::sim {
namespace {

TEST(Balance, SeedsAreRangesAndListsAndBadTextIsRefused) {
  struct Case {
    const char* text;
    std::vector<std::uint64_t> seeds;  // empty: refused
  };
  // An accepted list keeps the order it was written in, so "1-2,9,4-4" gives 1, 2, 9, 4 unsorted,
  // and a range from a number to itself is one seed. The twenty-digit entry is the largest 64-bit
  // value, which must parse without wrapping. "0-1000000" is well formed but would make 1,000,001
  // seeds, and it is refused like the malformed texts.
  const std::vector<Case> cases = {
      {"1-5", {1, 2, 3, 4, 5}}, {"7", {7}}, {"1-2,9,4-4", {1, 2, 9, 4}}, {"18446744073709551615", {~0ull}},
      {"", {}}, {"5-1", {}}, {"a-3", {}}, {"1-", {}}, {"1,,2", {}}, {"0-1000000", {}}, {"-3", {}},
  };
  for (const Case& c : cases) {
    std::string error;
    auto seeds = ParseSeeds(c.text, error);
    if (c.seeds.empty()) {
      EXPECT_FALSE(seeds) << c.text;
      EXPECT_FALSE(error.empty()) << c.text;
    } else {
      ASSERT_TRUE(seeds) << c.text << ": " << error;
      EXPECT_EQ(*seeds, c.seeds) << c.text;
    }
  }
}

TEST(Balance, MapsSumTheirRounds) {
  BalanceReport report;
  auto round = [](std::string map, bool survival, int players, int qualified, bool noWinner = false) {
    BalanceRound r;
    r.map = std::move(map);
    r.survival = survival;
    r.players = players;
    r.qualified = qualified;
    r.endedWithoutWinner = noWinner;
    r.pushes = {{"fruit", 2}};
    // A race gets one finish time per qualified player, a survival round none.
    if (!survival) r.finishSeconds.assign(static_cast<std::size_t>(qualified), 30.0);
    return r;
  };
  report.rounds = {round("Hex Drop", true, 20, 10), round("Hex Drop", true, 10, 0, true), round("Hex Drop", true, 8, 1),
                   round("Rush Road", false, 30, 0), round("Rush Road", false, 30, 23)};
  SummariseMaps(report);
  ASSERT_EQ(report.maps.size(), 2u);
  const MapBalance& hex = report.maps[0];
  EXPECT_EQ(hex.map, "Hex Drop");
  EXPECT_EQ(hex.rounds, 3);
  // The survivor shares are 10/20 = 0.5, 0/10 = 0 and 1/8 = 0.125, so the middle one is 0.125.
  EXPECT_DOUBLE_EQ(hex.MedianSurvivorShare(), 0.125);
  EXPECT_EQ(hex.RoundsInBand(), 1);
  EXPECT_EQ(hex.emptied, 1);
  EXPECT_EQ(hex.endedWithoutWinner, 1);
  // Players minus qualified, in round order: 20 - 10, 10 - 0 and 8 - 1.
  EXPECT_EQ(hex.eliminated, (std::vector<int>{10, 10, 7}));
  EXPECT_EQ(hex.pushes.at("fruit"), 6);
  const MapBalance& road = report.maps[1];
  // The first Rush Road round qualified nobody, so all 23 finish times come from the second.
  EXPECT_EQ(road.withoutFinisher, 1);
  EXPECT_EQ(road.finishSeconds.size(), 23u);
  const std::string page = BalanceHtml(report);
  EXPECT_NE(page.find("<h2>Hex Drop"), std::string::npos);
  EXPECT_NE(page.find("<svg"), std::string::npos);
  EXPECT_NE(FormatBalance(report).find("Rush Road"), std::string::npos);
}

TEST(Balance, ACampaignIsTheSameOnOneThreadAndOnSeveral) {
  BalanceOptions options;
  options.match.players = 4;
  options.seeds = {1, 2, 3};
  options.threads = 1;
  int calls = 0;
  const BalanceReport one = RunBalance(options, [&](int done, int total, int) {
    EXPECT_EQ(total, 3);
    // The counter is both the next expected value and the number of calls, so progress must run 0,
    // 1, 2, 3 without a gap or a repeat.
    EXPECT_EQ(done, calls++);
  });
  EXPECT_EQ(calls, 4);  // 0 of 3 first, then each match
  options.threads = 3;
  const BalanceReport three = RunBalance(options, {});
  EXPECT_EQ(one.matches, 3);
  EXPECT_EQ(one.rooms, 3);
  // The streamed text is evaluated only when the check fails, so front() is not called on an empty
  // list.
  EXPECT_TRUE(one.failures.empty()) << one.failures.front();
  EXPECT_FALSE(one.rounds.empty());
  // Comparing the JSON covers all that it writes at once, so the order in which threads finish
  // their matches must not show in it.
  nlohmann::json a = BalanceJson(one), b = BalanceJson(three);
  EXPECT_EQ(a, b);
  // The rounds come in seed order and every round is some map's.
  int rounds = 0;
  for (const MapBalance& m : one.maps) rounds += m.rounds;
  EXPECT_EQ(rounds, static_cast<int>(one.rounds.size()));
  // The comparison is strict, so several rounds of one match may share a seed.
  EXPECT_TRUE(std::is_sorted(one.rounds.begin(), one.rounds.end(),
                             [](const BalanceRound& x, const BalanceRound& y) { return x.seed < y.seed; }));
}

}  // namespace
}  // namespace scramble::sim
