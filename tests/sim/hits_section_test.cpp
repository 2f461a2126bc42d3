// The report counts the pushes obstacles gave the players of each round, summed over the peers
// (each peer pushes only its own player), and each player's own total.
#include "sim/MatchRunner.h"
#include "sim/SimOptions.h"

#include <gtest/gtest.h>

namespace scramble::sim {
namespace {

TEST(HitsSection, EachRoundCountsTheObstaclePushesOfAllItsPeers) {
  std::string error;
  SimOptions o;
  o.players = 4;
  o.seed = 3;
  o.maps = ResolveMaps({"Bumper Bash", "Rush Road", "Zigzag Climb", "Island Hop", "Staircase Sprint"}, error).value();
  ASSERT_TRUE(error.empty()) << error;
  const MatchOutcome out = RunLocalMatch(o, {});
  ASSERT_FALSE(out.stalled);
  ASSERT_EQ(out.report.rooms.size(), 1u);
  const RoomReport& room = out.report.rooms.front();
  ASSERT_FALSE(room.rounds.empty());
  EXPECT_EQ(room.rounds[0].map, "Bumper Bash");
  const int hits = room.rounds[0].sections.value("hits", -1);
  EXPECT_GT(hits, 0);
  // The plain courses push nobody.
  for (std::size_t i = 1; i < room.rounds.size(); ++i) EXPECT_EQ(room.rounds[i].sections.value("hits", -1), 0);
  // The room's count is its players' own counts together.
  int own = 0;
  for (const RoomPlayer& p : room.players) own += p.sections.value("hits", 0);
  EXPECT_EQ(own, hits);
  const nlohmann::json j = ToJson(out.report);
  EXPECT_EQ(j["rooms"][0]["rounds"][0]["hits"], hits);
}

}  // namespace
}  // namespace scramble::sim
