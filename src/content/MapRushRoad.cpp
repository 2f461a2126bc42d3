// Map 0, "Rush Road": a straight road, a gap, a ramp up to a terrace, another gap, the finish.
#include "content/MapKit.h"
#include "content/MapTemplates.h"

namespace scramble::content {

// Slabs meet end to end along z, each covering its centre plus and minus half its depth: Start
// ends at 5, and Road (centre 15, depth 20) runs from there to 25. Moving one piece means moving
// its neighbours and the waypoints too.
void BuildRushRoad(Object& root) {
  auto& rules = RoundRules(root, {.name = "Rush Road",
                                  .type = "Race",
                                  .desc = "Sprint down the road, jump the gaps, be first across the line!",
                                  .picture = "Maps/RushRoad",
                                  .roundTime = 90});

  SolidBox(root, "Start", {0, -0.5f, 0}, {12, 1, 10}, colors::kStart);
  SpawnGrid(root, rules, {0, 0, 0});
  SolidBox(root, "Road", {0, -0.5f, 15}, {8, 1, 20}, colors::kFloor);
  CheckpointGate(root, "Checkpoint1", {0, 1.5f, 23.5f}, {8, 3, 1});
  SolidBox(root, "Road2", {0, -0.5f, 33}, {8, 1, 12}, colors::kFloor);  // gap 25..27
  Ramp(root, "RampUp", {0, 0, 39}, {0, 2.5f, 49}, 8);
  // A box's top is its centre plus half its height: 2 + 0.5 = 2.5, level with the ramp's upper
  // end.
  SolidBox(root, "Terrace", {0, 2, 54}, {8, 1, 10}, colors::kFloor);
  CheckpointGate(root, "Checkpoint2", {0, 4, 53}, {8, 3, 1});
  SolidBox(root, "FinalRoad", {0, 2, 67}, {8, 1, 12}, colors::kFloor);  // gap 59..61
  FinishLine(root, {0, 4, 70}, {8, 3, 1});

  auto& path = root.AddComponent<BotPath>();
  // The flagged points lie 0.3 before the edges at z 25 and 59.
  path.Add({0, 0, 6})
      .Add({0, 0, 24.7f}, true)
      .Add({0, 0, 30})
      .Add({0, 0, 38.5f})
      .Add({0, 2.5f, 49})
      .Add({0, 2.5f, 58.7f}, true)
      .Add({0, 2.5f, 64})
      .Add({0, 2.5f, 71});
}

}  // namespace scramble::content
