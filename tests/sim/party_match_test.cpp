// A party of friends among random players: they meet in one private room by its code, the
// others play their own match, and the report says which room was the party's.

#include "sim/MatchRunner.h"

#include <gtest/gtest.h>

#include <ostream>
#include <set>

namespace scramble::sim {
namespace {

// The friends are the peers with the lowest numbers: with 12 players and 4 friends, peers 0 to 3
// are the party and 4 to 11 play at random.
struct Party {
  int players;
  int friends;
  std::uint64_t seed;
};

void PrintTo(const Party& p, std::ostream* os) {
  *os << p.friends << " friends among " << p.players << " players, seed " << p.seed;
}

class PartyMatch : public ::testing::TestWithParam<Party> {};

TEST_P(PartyMatch, FriendsAmongRandomPlayersMeetInOnePrivateRoomAndPlayAWholeMatch) {
  SimOptions o;
  o.players = GetParam().players;
  o.friends = GetParam().friends;
  o.seed = GetParam().seed;
  const MatchOutcome out = RunLocalMatch(o, {});
  EXPECT_FALSE(out.stalled) << out.stalled.value_or("");
  EXPECT_FALSE(out.disagreement) << out.disagreement.value_or("");
  EXPECT_FALSE(out.broken) << out.broken.value_or("");

  const RoomReport* party = nullptr;
  for (const RoomReport& room : out.report.rooms) {
    std::set<int> peers;
    for (const RoomPlayer& p : room.players) peers.insert(p.peer);
    if (room.privateRoom) {
      // `party` is still null at the first private room, so a second one fails here.
      EXPECT_EQ(party, nullptr) << "one private room only";
      party = &room;
      std::set<int> friends;
      for (int p = 0; p < o.friends; ++p) friends.insert(p);
      // Comparing whole sets catches both a stranger who got in and a friend who was left out.
      EXPECT_EQ(peers, friends) << "the party and nobody else";
      EXPECT_TRUE(room.ended);
      EXPECT_FALSE(room.rounds.empty());
    } else {
      for (int p : peers) EXPECT_GE(p, o.friends) << "a friend played a random match";
    }
  }
  // Has to stop the test if no private room was found, because the next line reads through the
  // pointer.
  ASSERT_NE(party, nullptr);
  // The match may not start before the whole party is in.
  EXPECT_EQ(party->startPlayers, o.friends);
  EXPECT_TRUE(out.report.withoutMatch.empty());
}

INSTANTIATE_TEST_SUITE_P(Parties, PartyMatch,
                         ::testing::Values(Party{12, 4, 3}, Party{30, 2, 5}),
                         [](const auto& info) {
                           // Gives names such as `4FriendsAmong12`, as test names may hold only
                           // letters, digits and underscores. The seed is not part of the name, so
                           // two cases that differ only in their seed would clash.
                           return std::to_string(info.param.friends) + "FriendsAmong" +
                                  std::to_string(info.param.players);
                         });

}  // namespace
}  // namespace scramble::sim
