// The report counts every push the players of each round got, from obstacles, fruit and doors,
// summed over the peers (each peer pushes only its own player), by kind and together, and each
// player's own totals.
#include "sim/MatchRunner.h"
#include "sim/SimOptions.h"

#include <gtest/gtest.h>

namespace scramble::sim {
namespace {

TEST(HitsSection, EachRoundCountsThePushesOfAllItsPeersByKind) {
  std::string error;
  SimOptions o;
  o.players = 8;
  o.seed = 3;
  o.threads = 1;
  o.maps = ResolveMaps({"Bumper Bash", "Door Dash", "Fruit Frenzy", "Island Hop", "Staircase Sprint"}, error).value();
  ASSERT_TRUE(error.empty()) << error;
  const MatchOutcome out = RunLocalMatch(o, {});
  ASSERT_FALSE(out.stalled);
  ASSERT_EQ(out.report.rooms.size(), 1u);
  const RoomReport& room = out.report.rooms.front();
  ASSERT_GE(room.rounds.size(), 3u);
  // Each map pushes by its own kind only.
  const std::vector<std::pair<std::string, std::string>> expected = {
      {"Bumper Bash", "hits_obstacle"}, {"Door Dash", "hits_door"}, {"Fruit Frenzy", "hits_fruit"}};
  for (std::size_t i = 0; i < expected.size(); ++i) {
    const nlohmann::json& s = room.rounds[i].sections;
    EXPECT_EQ(room.rounds[i].map, expected[i].first);
    int kinds = 0;
    for (const char* key : {"hits_obstacle", "hits_fruit", "hits_door"}) {
      const int n = s.value(key, -1);
      ASSERT_GE(n, 0) << key;
      kinds += n;
      if (key == expected[i].second) {
        EXPECT_GT(n, 0) << expected[i].first << " " << key;
      } else {
        EXPECT_EQ(n, 0) << expected[i].first << " " << key;
      }
    }
    EXPECT_EQ(s.value("hits", -1), kinds) << expected[i].first;
  }
  // The room's count is its players' own counts together.
  int rounds = 0, own = 0;
  for (const RoundOutcome& r : room.rounds) rounds += r.sections.value("hits", 0);
  for (const RoomPlayer& p : room.players) own += p.sections.value("hits", 0);
  EXPECT_EQ(own, rounds);
  const nlohmann::json j = ToJson(out.report);
  EXPECT_EQ(j["rooms"][0]["rounds"][2]["hits_fruit"], room.rounds[2].sections["hits_fruit"]);
}

}  // namespace
}  // namespace scramble::sim
