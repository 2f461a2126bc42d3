// The floor section: peers of a room must end each round with the same plates, tiles and doors;
// the first piece that differs is named, rounds a peer has no reading of are not compared. And
// in a whole match with a bad network every peer, spectators included, ends each round with the
// floor the others have.
#include "sim/FloorSection.h"
#include "sim/MatchRunner.h"
#include "sim/ReportFixtures.h"

#include <gtest/gtest.h>

namespace scramble::sim {
namespace {

using namespace fixtures;

PeerView WithFloor(int peer, nlohmann::json floor) {
  RoundOutcome r = Survival(3, Ps({1, 2}), Ps({3, 4}));
  if (!floor.is_null()) r.sections["_floor"] = std::move(floor);
  return View(peer, {r, r}, std::nullopt, false);
}

TEST(FloorSection, TheFirstPieceThatDiffersBetweenTwoPeersIsADisagreement) {
  const auto section = MakeFloorSection();
  const nlohmann::json base = {{"hex", {0, 1, 2, 0}}, {"tiles", "0010"}, {"preset_plates", "01"}, {"doors", {"010", "100"}}};
  struct Case {
    const char* what;
    const char* key;
    nlohmann::json value;
    const char* expected;  // "" when they agree
  };
  const std::vector<Case> cases = {
      {"the same floor", "tiles", "0010", ""},
      {"a plate stepped once more", "hex", {0, 1, 3, 0}, "hex plate 2 was stepped on 2 times"},
      {"a tile gone on one peer only", "tiles", "0011", "tile 3 is whole on peer Ann (peer 0) but broken on peer Bob (peer 1)"},
      {"a preset plate", "preset_plates", "11", "preset plate 0 is whole"},
      {"a door", "doors", {"010", "110"}, "door 1 of row 1 is standing on peer Ann (peer 0) but knocked out"},
  };
  for (const Case& c : cases) {
    nlohmann::json other = base;
    other[c.key] = c.value;
    const auto found = section->Compare(WithFloor(0, base), WithFloor(1, other));
    if (std::string(c.expected).empty()) {
      EXPECT_FALSE(found) << c.what << ": " << *found;
    } else {
      ASSERT_TRUE(found) << c.what;
      EXPECT_NE(found->find(c.expected), std::string::npos) << c.what << ": " << *found;
      EXPECT_NE(found->find("round 1 (Sky Ring), floor: "), std::string::npos) << *found;
    }
  }
  // A peer without a reading of a round (it left before the floor settled) is not compared.
  nlohmann::json other = base;
  other["tiles"] = "1111";
  EXPECT_FALSE(section->Compare(WithFloor(0, nullptr), WithFloor(1, other)));
}

TEST(FloorSection, EveryPeerEndsEachRoundWithTheSameFloorOnABadNetwork) {
  std::string error;
  SimOptions o;
  o.players = 8;
  o.seed = 2;
  o.threads = 1;
  o.latencyMs = 120;
  o.jitterMs = 40;
  o.loss = 0.05;
  o.maps = ResolveMaps({"Tile Trail", "Door Dash", "Hex Rebound", "Hex Drop", "Rush Road"}, error).value();
  const MatchOutcome out = RunLocalMatch(o, {});
  ASSERT_FALSE(out.stalled) << *out.stalled;
  EXPECT_FALSE(out.disagreement) << *out.disagreement;
  ASSERT_EQ(out.report.rooms.size(), 1u);
  const RoomReport& room = out.report.rooms.front();
  ASSERT_GE(room.rounds.size(), 3u);
  for (std::size_t r = 0; r < 3; ++r) {
    EXPECT_GT(room.rounds[r].sections.value("floor_broken", 0), 0) << room.rounds[r].map << ": tiles, doors, plates";
  }
  // Every peer read the floor of every round it saw to the end, the ones eliminated and
  // watching included.
  for (const PeerView& v : out.views) {
    ASSERT_GE(v.rounds.size(), 3u) << v.Label();
    for (const RoundOutcome& r : v.rounds) EXPECT_TRUE(r.sections.contains("_floor")) << v.Label() << " " << r.map;
  }
}

}  // namespace
}  // namespace scramble::sim
