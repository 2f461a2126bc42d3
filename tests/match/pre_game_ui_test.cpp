// The pre-round panel: the coming map, read from its template, until the map exists.

#include "match/PreGameUI.h"
#include "RoundProbe.h"
#include "RoundSim.h"

#include <gtest/gtest.h>

namespace scramble::testing {
namespace {

// Runs a one-peer round and reads the pre-round panel one second in, while no map rules exist, so
// its name, type, time and picture cannot come from a live map. It then waits for the map and
// expects the panel to be gone.
TEST(RoundHud, ThePreRoundPanelPresentsTheComingMapUntilItExists) {
  RoundSim sim(Peers(1).Modes({1, 0, 4, 5, 2}));
  sim.StartRound();
  sim.RunFor(1);
  sim.In(0, [] {
    PreGameUI* panel = FindObjectOfType<PreGameUI>();
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(Rules(), nullptr) << "the panel reads the template without creating the map";
    EXPECT_EQ(panel->mapName->text, "Zigzag Climb");
    EXPECT_EQ(panel->mapType->text, "Race");
    EXPECT_EQ(panel->mapTime->text, "100 SECONDS");
    ASSERT_TRUE(panel->mapImg->sprite);
    EXPECT_EQ(panel->mapImg->sprite->name, "Maps/ZigzagClimb");
  });
  ASSERT_TRUE(sim.RunUntilAll([](int) { return Rules() != nullptr; }, 10));
  // Gives the panel a few frames to notice the map and hide.
  sim.RunFor(0.1);
  sim.In(0, [] { EXPECT_EQ(FindObjectOfType<PreGameUI>(), nullptr) << "hidden once the map is there"; });
}

}  // namespace
}  // namespace scramble::testing
