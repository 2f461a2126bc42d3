// Whole matches of bot peers: they end, agree, hold the rules, and replay the same for the
// same seed.

#include "sim/MatchRunner.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>

namespace scramble::sim {
namespace {

// Leaves all other options at their defaults. Tests that need faults, maps or names set them on
// the returned copy.
SimOptions Match(int players, std::uint64_t seed) {
  SimOptions o;
  o.players = players;
  o.seed = seed;
  return o;
}

// The three outcomes are optional messages that are empty when all went well, and each is printed
// if present. These checks do not stop the calling test, so a caller still has to assert that a
// room or round exists before it reads one.
void ExpectSound(const MatchOutcome& out) {
  EXPECT_FALSE(out.stalled) << out.stalled.value_or("");
  EXPECT_FALSE(out.disagreement) << out.disagreement.value_or("");
  EXPECT_FALSE(out.broken) << out.broken.value_or("");
}

TEST(MatchRunner, AMatchEndsWithEveryPeerBackInTheLobbyAgreeingOnTheOutcome) {
  MatchOutcome out = RunLocalMatch(Match(4, 3), {});
  ExpectSound(out);
  ASSERT_EQ(out.report.rooms.size(), 1u);
  const RoomReport& room = out.report.rooms.front();
  ASSERT_FALSE(room.rounds.empty());
  EXPECT_EQ(out.views.size(), 4u);
  for (const PeerView& v : out.views) EXPECT_TRUE(v.sawEnd) << v.Label();
  ASSERT_EQ(room.players.size(), 4u);
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(room.players[i].join, i + 1);  // the bots join in peer order
    // Looks the name up by the player's own peer number rather than by `i`, so this check holds
    // even if the join order changes. The options must equal those of the match, or NicknameOf
    // could give other names.
    EXPECT_EQ(room.players[i].name, NicknameOf(Match(4, 3), room.players[i].peer));
  }
  const RoundOutcome& first = room.rounds.front();
  EXPECT_FALSE(first.map.empty());
  EXPECT_EQ(first.places, 3);  // four players: three places in round 1
  EXPECT_EQ(first.players.size(), 4u);
  // Each player must end the round on exactly one side: with three places, three qualified and one
  // eliminated make four, and so do fewer finishers with more eliminated.
  EXPECT_EQ(first.qualified.size() + first.eliminated.size(), 4u);
  EXPECT_GT(out.report.simulatedSeconds, 30);
}

// Compares the table, the JSON and the progress lines, so a draw that does not come from the seed
// shows up even where the final result happens to be the same.
TEST(MatchRunner, TheSameSeedPlaysTheSameMatch) {
  MatchOutcome a = RunLocalMatch(Match(3, 11), {});
  MatchOutcome b = RunLocalMatch(Match(3, 11), {});
  EXPECT_EQ(FormatReport(a.report), FormatReport(b.report));
  EXPECT_EQ(ToJson(a.report).dump(), ToJson(b.report).dump());
  EXPECT_EQ(a.progress, b.progress);
}

// The cases below fill these fields by position, so their order matters: `{8, 3, 120, 40, 0.02,
// {}}` is eight players, seed 3, latency 120 ms, jitter 40 ms, loss 0.02 and no faults.
struct ThreadsCase {
  int players;
  std::uint64_t seed;
  double latencyMs, jitterMs, loss;
  std::vector<Fault> faults;
};

// A readable test name that does not depend on padding bytes or the faults' heap address.
void PrintTo(const ThreadsCase& c, std::ostream* os) {
  *os << c.players << " players, seed " << c.seed << ", " << c.latencyMs << "/" << c.jitterMs << " ms, loss "
      << c.loss << ", " << c.faults.size() << " faults";
}

class MatchThreads : public ::testing::TestWithParam<ThreadsCase> {};

// Both runs use the same options with only the thread count changed. Soundness is checked on the
// single-threaded run alone, and the other is held to it by comparing the report and the progress
// lines.
TEST_P(MatchThreads, PlayTheSameMatchByteForByteOnOneThreadAndOnFour) {
  const ThreadsCase& c = GetParam();
  SimOptions o = Match(c.players, c.seed);
  o.latencyMs = c.latencyMs;
  o.jitterMs = c.jitterMs;
  o.loss = c.loss;
  o.faults = c.faults;
  o.threads = 1;
  const MatchOutcome one = RunLocalMatch(o, {});
  o.threads = 4;
  const MatchOutcome four = RunLocalMatch(o, {});
  ExpectSound(one);
  // Keeps the comparison from passing on two matches that were over almost at once and had little
  // to differ in.
  EXPECT_GT(one.report.simulatedSeconds, 30);
  EXPECT_EQ(ToJson(one.report).dump(), ToJson(four.report).dump());
  EXPECT_EQ(one.progress, four.progress);
}

// The cases go from mild delay to strong delay with some loss, and then to heavier loss without
// delay, where peer 2 is also disconnected at 25. The empty first argument leaves the suite's name
// without a prefix.
INSTANTIATE_TEST_SUITE_P(, MatchThreads,
                         ::testing::Values(ThreadsCase{8, 2, 30, 5, 0, {}},
                                           ThreadsCase{8, 3, 120, 40, 0.02, {}},
                                           ThreadsCase{6, 4, 0, 0, 0.1, {Fault{Fault::Kind::Disconnect, 2, 25}}}));

// With the first master gone at 20, the others must carry the match on to its end. Peer 0 keeps
// its entry in the views, which is marked as not having seen the end.
TEST(MatchRunner, APeerThatLeavesMidMatchDoesNotStallIt) {
  SimOptions o = Match(3, 5);
  o.faults.push_back(Fault{Fault::Kind::Leave, 0, 20});  // the room's creator, the first master
  MatchOutcome out = RunLocalMatch(o, {});
  ExpectSound(out);
  EXPECT_FALSE(out.views[0].sawEnd);
  EXPECT_TRUE(out.views[1].sawEnd);
}

TEST(MatchRunner, ALeaveBeforeThePeerIsInARoomIsIgnoredAsTheGameIgnoresIt) {
  SimOptions o = Match(3, 5);
  o.faults.push_back(Fault{Fault::Kind::Leave, 2, 0.3});  // still on its way to the lobby
  MatchOutcome out = RunLocalMatch(o, {});
  ExpectSound(out);
  EXPECT_TRUE(out.report.withoutMatch.empty()) << "peer 2 plays the match";
  EXPECT_TRUE(out.views[2].sawEnd);
  // A refused leave must not count as a fault, since a fault time would excuse this player's
  // results when the peers are compared.
  EXPECT_FALSE(out.views[2].faultedAt);
  // Shows that the leave was tried and turned down. Without this line the test would also pass if
  // the fault had never been carried out.
  EXPECT_NE(std::find_if(out.progress.begin(), out.progress.end(),
                         [](const std::string& line) { return line.find("is in no room: nothing happens") != std::string::npos; }),
            out.progress.end());
}

TEST(MatchRunner, APartyThatSplitsIntoTwoRoomsPlaysTwoMatchesEachAgreedWithin) {
  // The creator leaving just after making the room splits a party on some seeds: the late
  // joiners find no open room and make their own.
  int split = 0;
  for (std::uint64_t seed : {26, 30, 36}) {
    SimOptions o = Match(5, seed);
    o.faults.push_back(Fault{Fault::Kind::Leave, 0, 2});
    MatchOutcome out = RunLocalMatch(o, {});
    ExpectSound(out);
    // Gathers the peers of every room and those without a match. After sorting, the list equals 0
    // to 4 only if no peer is missing and none is counted in two rooms.
    std::vector<int> seen;
    for (const RoomReport& room : out.report.rooms) {
      EXPECT_FALSE(room.rounds.empty()) << room.room;
      EXPECT_TRUE(room.ended) << room.room;
      for (const RoomPlayer& p : room.players) seen.push_back(p.peer);
    }
    for (int peer : out.report.withoutMatch) seen.push_back(peer);
    std::sort(seen.begin(), seen.end());
    EXPECT_EQ(seen, (std::vector<int>{0, 1, 2, 3, 4})) << "every peer in one room or none, seed " << seed;
    if (out.report.rooms.size() == 2) ++split;
  }
  // Without a split on at least one seed, the loop would pass without having tested two rooms at
  // all.
  EXPECT_GT(split, 0) << "no seed split the party; pick seeds that do";
}

TEST(MatchRunner, TwoBotsOfOneNameAreTwoPlayers) {
  SimOptions o = Match(4, 3);
  // Names are given for the first two bots only. The count of exactly two below therefore also
  // shows that the other two did not take the same name.
  o.nicknames = {"TwinBot", "TwinBot"};
  MatchOutcome out = RunLocalMatch(o, {});
  ExpectSound(out);
  ASSERT_EQ(out.report.rooms.size(), 1u);
  const RoomReport& room = out.report.rooms.front();
  ASSERT_EQ(room.players.size(), 4u);
  // Join order depends on who shopped first; both twins are there under their one name.
  EXPECT_EQ(std::count_if(room.players.begin(), room.players.end(),
                          [](const RoomPlayer& p) { return p.name == "TwinBot"; }),
            2);
  ASSERT_FALSE(room.rounds.empty());
  EXPECT_EQ(room.rounds.front().players.size(), 4u);  // both twins played, neither hid the other
}

TEST(MatchRunner, TheGivenMapsArePlayedInTheirOrder) {
  std::string error;
  auto maps = ResolveMaps({"Island Hop", "0", "ring arena", "4", "3"}, error);
  ASSERT_TRUE(maps) << error;
  // Names and indexes may be mixed, and the result keeps the order given. Map 4 is accepted here
  // in fourth place, while the next test has it refused as the last one.
  EXPECT_EQ(*maps, (std::vector<std::uint8_t>{2, 0, 5, 4, 3}));
  SimOptions o = Match(2, 4);
  o.maps = *maps;
  MatchOutcome out = RunLocalMatch(o, {});
  ExpectSound(out);
  ASSERT_EQ(out.report.rooms.size(), 1u);
  ASSERT_FALSE(out.report.rooms.front().rounds.empty());
  EXPECT_EQ(out.report.rooms.front().rounds.front().map, "Island Hop");
}

// Each row must be refused with a message that names its own problem. The row ending in 4 has five
// different maps that exist, and fails only because a survival map may not come last.
TEST(ResolveMaps, RefusesWhatARoomCouldNotPlay) {
  const struct {
    std::vector<std::string> maps;
    const char* expected;
  } cases[] = {
      {{"0", "1", "2", "3"}, "5 maps, not 4"},
      {{"0", "1", "2", "3", "3"}, "played twice"},
      {{"0", "1", "2", "3", "4"}, "\"Survival\" map"},
      {{"0", "1", "2", "3", "99"}, "no map has index 99"},
      {{"0", "1", "No Such Map", "3", "2"}, "no map is called \"No Such Map\""},
      {{"0", "1", "", "3", "2"}, "no map is called \"\""},
  };
  for (const auto& c : cases) {
    // A fresh string for each row, so that a message left from the row before cannot satisfy the
    // check.
    std::string error;
    EXPECT_FALSE(ResolveMaps(c.maps, error));
    EXPECT_NE(error.find(c.expected), std::string::npos) << error;
  }
}

}  // namespace
}  // namespace scramble::sim
