// Comparing what peers saw of a match, and the report written from it.

#include "sim/MatchReport.h"

#include <gtest/gtest.h>

namespace scramble::sim {
namespace {

RoundOutcome Race(std::vector<std::string> qualified, int eliminated) {
  return RoundOutcome{"Hill Dash", "Race", 3, std::move(qualified), eliminated, 41.5};
}
RoundOutcome Survival(std::vector<std::string> qualified, int eliminated) {
  return RoundOutcome{"Sky Ring", "Survival", 1, std::move(qualified), eliminated, 60};
}
PeerView Peer(std::string name, std::vector<RoundOutcome> rounds, std::optional<std::string> winner, bool end = true) {
  return PeerView{std::move(name), std::move(rounds), end, std::move(winner)};
}

TEST(FindDisagreement, NamesTheFirstRoundAndPeersThatDiffer) {
  struct Case {
    const char* what;
    std::vector<PeerView> views;
    const char* expected;  // a part of the message, or nullptr when the peers agree
  };
  const std::vector<Case> cases = {
      {"same everything",
       {Peer("A", {Race({"A", "B"}, 1)}, "A"), Peer("B", {Race({"A", "B"}, 1)}, "A")}, nullptr},
      {"race order matters",
       {Peer("A", {Race({"A", "B"}, 1)}, "A"), Peer("B", {Race({"B", "A"}, 1)}, "A")}, "round 1: peer A saw"},
      {"survival order does not",
       {Peer("A", {Survival({"A", "B"}, 1)}, std::nullopt), Peer("B", {Survival({"B", "A"}, 1)}, std::nullopt)},
       nullptr},
      {"different survivors",
       {Peer("A", {Survival({"A"}, 2)}, "A"), Peer("B", {Survival({"B"}, 2)}, "B")}, "round 1"},
      {"different winner",
       {Peer("A", {Race({"A"}, 2)}, "A"), Peer("B", {Race({"A"}, 2)}, std::nullopt)}, "winner: peer A saw A while peer B saw no winner"},
      {"a peer that left early is compared on its rounds only",
       {Peer("A", {Race({"A", "B"}, 1), Race({"A"}, 1)}, "A"), Peer("C", {Race({"A", "B"}, 1)}, std::nullopt, false)},
       nullptr},
      {"a peer that saw the end with fewer rounds",
       {Peer("A", {Race({"A", "B"}, 1), Race({"A"}, 1)}, "A"), Peer("B", {Race({"A", "B"}, 1)}, "A")},
       "saw 2 rounds while peer B saw 1"},
  };
  for (const Case& c : cases) {
    auto found = FindDisagreement(c.views);
    if (!c.expected) {
      EXPECT_FALSE(found) << c.what << ": " << found.value_or("");
    } else {
      ASSERT_TRUE(found) << c.what;
      EXPECT_NE(found->find(c.expected), std::string::npos) << c.what << ": " << *found;
    }
  }
}

TEST(MatchReport, JsonCarriesEveryRoundAndANullWinner) {
  std::vector<PeerView> views = {Peer("C", {Race({"A", "B"}, 1)}, std::nullopt, false),
                                 Peer("A", {Race({"A", "B"}, 1), Survival({}, 2)}, std::nullopt)};
  MatchReport report = Summarise(views, 3, 7);
  nlohmann::json j = ToJson(report);
  EXPECT_EQ(j["players"], 3);
  EXPECT_EQ(j["seed"], 7);
  ASSERT_EQ(j["rounds"].size(), 2u);
  EXPECT_EQ(j["rounds"][0]["map"], "Hill Dash");
  EXPECT_EQ(j["rounds"][0]["qualified"], nlohmann::json({"A", "B"}));
  EXPECT_EQ(j["rounds"][1]["eliminated"], 2);
  EXPECT_TRUE(j["winner"].is_null());
  EXPECT_NE(FormatReport(report).find("no winner"), std::string::npos);
}

TEST(MatchReport, TheTableListsRoundsAndTheWinner) {
  MatchReport report = Summarise({Peer("A", {Race({"Ann", "Bob"}, 1), Race({"Ann"}, 1)}, "Ann")}, 3, 1);
  std::string text = FormatReport(report);
  EXPECT_NE(text.find("Hill Dash"), std::string::npos);
  EXPECT_NE(text.find("Ann, Bob"), std::string::npos);
  EXPECT_NE(text.find("Winner: Ann"), std::string::npos);
}

}  // namespace
}  // namespace scramble::sim
