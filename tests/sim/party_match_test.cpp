// A party of friends among random players: they meet in one private room by its code, the
// others play their own match, and the report says which room was the party's.

#include "sim/MatchRunner.h"

#include <gtest/gtest.h>

#include <set>

namespace scramble::sim {
namespace {

TEST(PartyMatch, FriendsAmongRandomPlayersMeetInOnePrivateRoomAndPlayAWholeMatch) {
  SimOptions o;
  o.players = 12;
  o.friends = 4;
  o.seed = 3;
  const MatchOutcome out = RunLocalMatch(o, {});
  EXPECT_FALSE(out.stalled) << out.stalled.value_or("");
  EXPECT_FALSE(out.disagreement) << out.disagreement.value_or("");
  EXPECT_FALSE(out.broken) << out.broken.value_or("");

  const RoomReport* party = nullptr;
  for (const RoomReport& room : out.report.rooms) {
    std::set<int> peers;
    for (const RoomPlayer& p : room.players) peers.insert(p.peer);
    if (room.privateRoom) {
      EXPECT_EQ(party, nullptr) << "one private room only";
      party = &room;
      EXPECT_EQ(peers, (std::set<int>{0, 1, 2, 3})) << "the party and nobody else";
      EXPECT_TRUE(room.ended);
      EXPECT_FALSE(room.rounds.empty());
    } else {
      for (int p : peers) EXPECT_GE(p, 4) << "a friend played a random match";
    }
  }
  ASSERT_NE(party, nullptr);
  EXPECT_EQ(party->startPlayers, 4);
  EXPECT_TRUE(out.report.withoutMatch.empty());
}

}  // namespace
}  // namespace scramble::sim
