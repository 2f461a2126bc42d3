// Map 3, "Staircase Sprint": weave between two walls, climb four steps, run the upper floor,
// slide down the ramp to the finish.
#include "content/MapKit.h"
#include "content/MapTemplates.h"

namespace scramble::content {

void BuildStaircaseSprint(Object& root) {
  auto& rules = RoundRules(root, {.name = "Staircase Sprint",
                                  .type = "Race",
                                  .desc = "Weave round the walls and take the stairs two at a time!",
                                  .picture = "Maps/StaircaseSprint",
                                  .roundTime = 90});

  SolidBox(root, "Start", {0, -0.5f, 0}, {12, 1, 10}, colors::kStart);
  SpawnGrid(root, rules, {0, 0, 0});
  SolidBox(root, "Runway", {0, -0.5f, 15}, {10, 1, 20}, colors::kFloor);  // z 5..25
  SolidBox(root, "WallLeft", {-2, 1, 12}, {6, 2, 1}, colors::kWall);     // open on the right
  SolidBox(root, "WallRight", {2, 1, 19}, {6, 2, 1}, colors::kWall);     // open on the left
  CheckpointGate(root, "Checkpoint1", {0, 1.5f, 23.5f}, {10, 3, 1});
  // Four steps of 0.5, each 2 deep.
  for (int k = 1; k <= 4; ++k) {
    const float top = 0.5f * k;
    SolidBox(root, "Step" + std::to_string(k), {0, top - 0.5f, 24 + 2.0f * k}, {10, 1, 2},
             colors::kRamp);
  }
  SolidBox(root, "Upper", {0, 1.5f, 39}, {10, 1, 12}, colors::kFloor);  // top 2, z 33..45
  CheckpointGate(root, "Checkpoint2", {0, 3.5f, 40}, {10, 3, 1});
  Ramp(root, "RampDown", {0, 2, 45}, {0, 0, 53}, 10);
  SolidBox(root, "Final", {0, -0.5f, 59}, {10, 1, 12}, colors::kFloor);  // z 53..65
  FinishLine(root, {0, 1.5f, 62}, {10, 3, 1});

  auto& path = root.AddComponent<BotPath>();
  path.Add({0, 0, 6})
      .Add({3, 0, 10})
      .Add({3, 0, 14})
      .Add({-3, 0, 17})
      .Add({-3, 0, 21})
      .Add({0, 0, 24.5f}, true)
      .Add({0, 0.5f, 26.5f}, true)
      .Add({0, 1, 28.5f}, true)
      .Add({0, 1.5f, 30.5f}, true)
      .Add({0, 2, 34})
      .Add({0, 2, 45})
      .Add({0, 0, 53})
      .Add({0, 0, 63});
}

}  // namespace scramble::content
