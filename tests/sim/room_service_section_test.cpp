// The room service's report section: peers of one room that stored different "NumOfPlayers" are
// a disagreement, and a peer that never reached a round is not compared.

#include "ReportFixtures.h"
#include "sim/RoomServiceSection.h"

#include <gmock/gmock.h>

namespace scramble::sim {
namespace {

using namespace fixtures;

TEST(RoomServiceSection, PeersThatStoredDifferentPlayerCountsDisagree) {
  auto section = MakeRoomServiceSection();
  PeerView a = View(0, {}, std::nullopt);
  PeerView b = View(1, {}, std::nullopt);
  PeerView never = View(2, {}, std::nullopt);
  a.sections["num_of_players"] = 3;
  b.sections["num_of_players"] = 3;
  EXPECT_EQ(section->Compare(a, b), std::nullopt);
  EXPECT_EQ(section->Compare(a, never), std::nullopt) << "a peer that never started has nothing to compare";
  b.sections["num_of_players"] = 2;
  auto found = section->Compare(a, b);
  ASSERT_TRUE(found);
  EXPECT_THAT(*found, ::testing::HasSubstr("\"NumOfPlayers\": Ann (peer 0) stored 3 while Bob (peer 1) stored 2"));
}

}  // namespace
}  // namespace scramble::sim
