// Comparing what the peers of a room saw of a match, and the report written from it.

#include "sim/MatchReport.h"
#include "sim/ReportFixtures.h"

#include <gtest/gtest.h>

namespace scramble::sim {
namespace {

using namespace fixtures;

// Summarises the views first, because FindDisagreement works on one room's report. It is handed
// the views of all rooms each time, so leaving out those of other rooms is its own job, which the
// last case below relies on. The first difference found in any room is returned.
std::optional<std::string> Disagreement(const std::vector<PeerView>& views) {
  MatchReport report = Summarise(views, static_cast<int>(views.size()), 1);
  for (const RoomReport& room : report.rooms) {
    if (auto found = FindDisagreement(room, views)) return found;
  }
  return std::nullopt;
}

// Works on a copy and turns it into the view of a peer that dropped out at `at`. The relay delay
// of 0.2 is the span within which a leave and a round's settling may be seen in a different order
// by the others.
PeerView FaultedAt(PeerView v, double at) {
  v.faultedAt = at;
  v.relayDelay = 0.2;
  v.sawEnd = false;
  return v;
}
// Sets the time that a leave is measured against when a round's result is compared.
RoundOutcome DecidedAt(RoundOutcome r, double at) {
  r.decidedAt = at;
  return r;
}

TEST(FindDisagreement, NamesTheFirstRoundAndPeersThatDiffer) {
  struct Case {
    const char* what;
    std::vector<PeerView> views;
    const char* expected;  // a part of the message, or nullptr when the peers agree
  };
  // In the two cases of a leaving player, the peers differ about player 3, whose own peer is the
  // faulted one. Leaving at 50.0 is 0.1 and 0.15 before the rounds were decided, inside the delay
  // of 0.2, so neither the placing nor the win is held against them. Leaving at 40.0 is about ten
  // before, so the same difference must be reported.
  const std::vector<Case> cases = {
      {"same everything",
       {View(0, {Race(3, Ps({1, 2}), Ps({3}))}, P(1)), View(1, {Race(3, Ps({1, 2}), Ps({3}))}, P(1))}, nullptr},
      {"race order matters",
       {View(0, {Race(3, Ps({1, 2}), Ps({3}))}, P(1)), View(1, {Race(3, Ps({2, 1}), Ps({3}))}, P(1))},
       "round 1: peer Ann (peer 0) saw"},
      {"survival order does not",
       {View(0, {Survival(3, Ps({1, 2}), Ps({3}))}, std::nullopt), View(1, {Survival(3, Ps({2, 1}), Ps({3}))}, std::nullopt)},
       nullptr},
      {"different survivors",
       {View(0, {Survival(3, Ps({1}), Ps({2, 3}))}, P(1)), View(1, {Survival(3, Ps({2}), Ps({1, 3}))}, P(2))},
       "round 1"},
      {"different eliminated players",
       {View(0, {Race(3, Ps({1}), Ps({2}))}, P(1)), View(1, {Race(3, Ps({1}), Ps({3}))}, P(1))}, "round 1"},
      {"two players of one name are still two players",
       {View(0, {Race(3, {PlayerRef{1, "Twin"}}, {PlayerRef{2, "Twin"}})}, PlayerRef{1, "Twin"}),
        View(1, {Race(3, {PlayerRef{2, "Twin"}}, {PlayerRef{1, "Twin"}})}, PlayerRef{2, "Twin"})},
       "round 1"},
      {"different winner",
       {View(0, {Race(3, Ps({1}), Ps({2}))}, P(1)), View(1, {Race(3, Ps({1}), Ps({2}))}, std::nullopt)},
       "winner: peer Ann (peer 0) saw #1 Ann while peer Bob (peer 1) saw no winner"},
      {"a peer that left early is compared on its rounds only",
       {View(0, {Race(3, Ps({1, 2}), Ps({3})), Race(1, Ps({1}), Ps({2}))}, P(1)),
        View(2, {Race(3, Ps({1, 2}), Ps({3}))}, std::nullopt, false)},
       nullptr},
      {"a peer that saw the end with fewer rounds",
       {View(0, {Race(3, Ps({1, 2}), Ps({3})), Race(1, Ps({1}), Ps({2}))}, P(1)),
        View(1, {Race(3, Ps({1, 2}), Ps({3}))}, P(1))},
       "saw 2 rounds while peer Bob (peer 1) saw 1"},
      {"a player who left within a delay of the round's settling is not compared, nor as the winner",
       {View(0, {DecidedAt(Race(1, Ps({3}), Ps({1, 2})), 50.1)}, P(3)),
        View(1, {DecidedAt(Race(1, {}, Ps({1, 2, 3})), 50.15)}, std::nullopt),
        FaultedAt(View(2, {}, std::nullopt), 50.0)},
       nullptr},
      {"a player who left well before is compared",
       {View(0, {DecidedAt(Race(1, Ps({3}), Ps({1, 2})), 50.1)}, P(3)),
        View(1, {DecidedAt(Race(1, {}, Ps({1, 2, 3})), 50.15)}, std::nullopt),
        FaultedAt(View(2, {}, std::nullopt), 40.0)},
       "round 1"},
      {"peers of different rooms are not compared",
       {View(0, {Race(3, Ps({1}), Ps({2}))}, P(1), true, 2, "R"),
        View(1, {Race(3, Ps({2}), Ps({1}))}, P(2), true, 2, "S")},
       nullptr},
  };
  for (const Case& c : cases) {
    auto found = Disagreement(c.views);
    if (!c.expected) {
      EXPECT_FALSE(found) << c.what << ": " << found.value_or("");
    } else {
      // Must stop the test here, as the next line reads the message. It also means that the cases
      // after a missed disagreement are not run.
      ASSERT_TRUE(found) << c.what;
      EXPECT_NE(found->find(c.expected), std::string::npos) << c.what << ": " << *found;
    }
  }
}

// Room R is seen by peer 0 with one round and no winner, and by peer 1 with two rounds and a
// winner, so the report must carry peer 1's account. The empty room name of peer 2 must not make a
// third room.
TEST(Summarise, GroupsPeersByRoomAndTakesTheRoundsOfThePeerThatSawMost) {
  std::vector<PeerView> views = {View(0, {Race(3, Ps({1, 2}), Ps({3}))}, std::nullopt, false, 3, "R"),
                                 View(1, {Race(3, Ps({1, 2}), Ps({3})), Race(1, Ps({2}), Ps({1}))}, P(2), true, 3, "R"),
                                 View(2, {}, std::nullopt, false, 3, ""),
                                 View(0, {Race(3, Ps({1}), {})}, P(1), true, 1, "S")};
  // The fourth view is built as peer 0's and then given its own number and name, so that the two
  // rooms do not share a peer. Room S must report peer 3, which is the peer's number and not its
  // place within the room.
  views[3].peer = 3;
  views[3].nickname = "Dee";
  MatchReport report = Summarise(views, 4, 9);
  ASSERT_EQ(report.rooms.size(), 2u);
  EXPECT_EQ(report.rooms[0].room, "R");
  EXPECT_EQ(report.rooms[0].peers, (std::vector<int>{0, 1}));
  EXPECT_EQ(report.rooms[0].rounds.size(), 2u);
  ASSERT_TRUE(report.rooms[0].winner);
  EXPECT_EQ(report.rooms[0].winner->join, 2);
  EXPECT_EQ(report.rooms[1].room, "S");
  ASSERT_EQ(report.rooms[1].players.size(), 1u);
  EXPECT_EQ(report.rooms[1].players[0].peer, 3);
  EXPECT_EQ(report.rooms[1].players[0].name, "Dee");
  EXPECT_EQ(report.withoutMatch, (std::vector<int>{2}));
}

// The views are passed with peer 1 first, yet the players must come out by join number: Ann with
// 1, then Bob with 2. Bob's view is the one that saw both rounds, so the rounds are his.
TEST(MatchReport, JsonHasRoomsWithPlayersByJoinNumberAndSectionFields) {
  std::vector<PeerView> views = {View(1, {Race(3, Ps({2, 1}), Ps({3})), Survival(1, {}, Ps({1, 2}))}, std::nullopt),
                                 View(0, {Race(3, Ps({2, 1}), Ps({3}))}, std::nullopt, false)};
  // Sections of a player and of a round belong to the view and have to be set before Summarise,
  // which carries them into the report. The room's own section is added to the finished report
  // instead.
  views[0].sections["skin"] = 4;
  views[0].rounds[0].sections["hits"] = 12;
  views[0].rounds[0].sections["map"] = "not this";  // a section never replaces a record's own key
  MatchReport report = Summarise(views, 3, 7);
  report.simulatedSeconds = 123.5;
  report.rooms[0].sections["chat_lines"] = 5;
  nlohmann::json j = ToJson(report);
  EXPECT_EQ(j["players"], 3);
  EXPECT_EQ(j["seed"], 7);
  EXPECT_EQ(j["simulated_seconds"], 123.5);
  ASSERT_EQ(j["rooms"].size(), 1u);
  const nlohmann::json& room = j["rooms"][0];
  EXPECT_EQ(room["room"], "R");
  ASSERT_EQ(room["players"].size(), 2u);
  // Compares the whole object, so it also shows that a player whose view has no sections gets no
  // extra keys, such as a null skin.
  EXPECT_EQ(room["players"][0], (nlohmann::json{{"join", 1}, {"name", "Ann"}, {"peer", 0}}));
  EXPECT_EQ(room["players"][1]["skin"], 4);
  EXPECT_EQ(room["chat_lines"], 5);
  ASSERT_EQ(room["rounds"].size(), 2u);
  EXPECT_EQ(room["rounds"][0]["map"], "Hill Dash");
  EXPECT_EQ(room["rounds"][0]["hits"], 12);
  // Bob comes first because the qualified keep their finishing order, unlike the players above.
  // The nested braces make an array of two objects: each inner list consists of pairs that start
  // with a string.
  EXPECT_EQ(room["rounds"][0]["qualified"],
            (nlohmann::json{{{"join", 2}, {"name", "Bob"}}, {{"join", 1}, {"name", "Ann"}}}));
  // The eliminated are written as a count, not as a list like the qualified: players 1 and 2 both
  // fell in the survival round.
  EXPECT_EQ(room["rounds"][1]["eliminated"], 2);
  // The key has to be there with a null value: `room` is const, and reading an absent key of a
  // const json is undefined.
  EXPECT_TRUE(room["winner"].is_null());
  EXPECT_TRUE(j["referee"]["passed"]);
}

// Only one view is given, so the heading counts one player although the round holds three: the
// room's players come from its peers' views, not from the rounds.
TEST(MatchReport, TheTableListsEachRoomsRoundsAndWinnerByJoinNumber) {
  std::vector<PeerView> views = {View(0, {Race(3, Ps({1, 2}), Ps({3})), Race(1, Ps({1}), Ps({2}))}, P(1))};
  // Empties the name of player 2, who must then show as a pair of quotes behind the join number
  // and so stay recognisable in the table.
  views[0].rounds[0].qualified[1].name = "";
  MatchReport report = Summarise(views, 3, 1);
  report.failure = "room R: something";
  std::string text = FormatReport(report);
  EXPECT_NE(text.find("Room R, 1 players: #1 Ann"), std::string::npos) << text;
  EXPECT_NE(text.find("Hill Dash"), std::string::npos);
  EXPECT_NE(text.find("#1 Ann, #2 \"\""), std::string::npos) << text;
  EXPECT_NE(text.find("Winner: #1 Ann"), std::string::npos);
  EXPECT_NE(text.find("Referee: room R: something"), std::string::npos);
}

}  // namespace
}  // namespace scramble::sim
