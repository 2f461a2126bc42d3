// The report names the players each round eliminated, beside the count, in join order.
#include "sim/EliminatedNamesSection.h"
#include "sim/MatchReport.h"

#include <gtest/gtest.h>

namespace scramble::sim {
namespace {

TEST(EliminatedNamesSection, EachRoundNamesItsEliminatedPlayersBesideTheCount) {
  auto section = MakeEliminatedNamesSection();
  PeerView view;
  view.peer = 0;
  view.room = "R";
  view.join = 2;
  view.nickname = "Bob";
  view.sawEnd = true;
  RoundOutcome survival;
  survival.map = "Hex Drop";
  survival.type = "Survival";
  // Joins 1 and 3 share a nickname, so a section that collected names in a set or looked players
  // up by name would lose one of them.
  survival.players = {{1, "Ann"}, {2, "Bob"}, {3, "Ann"}};
  survival.qualified = {{2, "Bob"}};
  survival.eliminated = {{1, "Ann"}, {3, "Ann"}};  // nicknames may repeat
  // Copied before the section has seen the round, so the race starts without any names of its own.
  RoundOutcome race = survival;
  race.type = "Race";
  race.eliminated.clear();
  section->ObserveRound(view, survival);
  section->ObserveRound(view, race);
  EXPECT_EQ(survival.sections["eliminated_names"], (nlohmann::json{"Ann", "Ann"}));
  // A round that eliminated nobody gets an empty array, not a missing key, so readers need no
  // special case.
  EXPECT_EQ(race.sections["eliminated_names"], nlohmann::json::array());

  // The view takes copies, so it has to be filled after ObserveRound has written the names into
  // the rounds.
  view.rounds = {survival, race};
  const nlohmann::json j = ToJson(Summarise({view}, 3, 1));
  ASSERT_EQ(j["rooms"].size(), 1u);
  const nlohmann::json& rounds = j["rooms"][0]["rounds"];
  ASSERT_EQ(rounds.size(), 2u);
  EXPECT_EQ(rounds[0]["eliminated"], 2);
  EXPECT_EQ(rounds[0]["eliminated_names"], (nlohmann::json{"Ann", "Ann"}));
  EXPECT_EQ(rounds[1]["eliminated_names"], nlohmann::json::array());
}

}  // namespace
}  // namespace scramble::sim
