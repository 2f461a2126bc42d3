// Whole matches of bot peers: they end, agree, and replay the same for the same seed.

#include "sim/MatchRunner.h"

#include <gtest/gtest.h>

namespace scramble::sim {
namespace {

SimOptions Match(int players, std::uint64_t seed) {
  SimOptions o;
  o.players = players;
  o.seed = seed;
  return o;
}

TEST(MatchRunner, AMatchEndsWithEveryPeerBackInTheLobbyAgreeingOnTheOutcome) {
  MatchOutcome out = RunLocalMatch(Match(4, 3), {});
  EXPECT_FALSE(out.stalled) << out.stalled.value_or("");
  EXPECT_FALSE(out.disagreement) << out.disagreement.value_or("");
  ASSERT_FALSE(out.report.rounds.empty());
  EXPECT_EQ(out.views.size(), 4u);
  for (const PeerView& v : out.views) EXPECT_TRUE(v.sawEnd) << v.peer;
  const RoundOutcome& first = out.report.rounds.front();
  EXPECT_FALSE(first.map.empty());
  EXPECT_EQ(first.places, 3);  // four players: three places in round 1
}

TEST(MatchRunner, TheSameSeedPlaysTheSameMatch) {
  MatchOutcome a = RunLocalMatch(Match(3, 11), {});
  MatchOutcome b = RunLocalMatch(Match(3, 11), {});
  EXPECT_EQ(FormatReport(a.report), FormatReport(b.report));
  EXPECT_EQ(a.progress, b.progress);
}

TEST(MatchRunner, APeerThatLeavesMidMatchDoesNotStallIt) {
  SimOptions o = Match(3, 5);
  o.faults.push_back(Fault{Fault::Kind::Leave, 0, 20});  // the room's creator, the first master
  MatchOutcome out = RunLocalMatch(o, {});
  EXPECT_FALSE(out.stalled) << out.stalled.value_or("");
  EXPECT_FALSE(out.disagreement) << out.disagreement.value_or("");
  EXPECT_FALSE(out.views[0].sawEnd);
  EXPECT_TRUE(out.views[1].sawEnd);
}

}  // namespace
}  // namespace scramble::sim
