// Map 1, "Zigzag Climb": platforms that turn right and left again, two ramps and a gap.
#include "content/MapKit.h"
#include "content/MapTemplates.h"

namespace scramble::content {

// The course shifts sideways between x 0 and x 12, so slabs must meet in x as well as z. Both
// turns are 18 wide about x 6, covering -3..15: exactly the 6-wide lane at x 0 on one side and the
// 6-wide ramp at x 12 on the other.
void BuildZigzagClimb(Object& root) {
  auto& rules = RoundRules(root, {.name = "Zigzag Climb",
                                  .type = "Race",
                                  .desc = "Zig, zag and climb to the top. Mind the corners!",
                                  .picture = "Maps/ZigzagClimb",
                                  .roundTime = 100});

  SolidBox(root, "Start", {0, -0.5f, 0}, {12, 1, 10}, colors::kStart);
  SpawnGrid(root, rules, {0, 0, 0});
  SolidBox(root, "Lane1", {0, -0.5f, 11}, {6, 1, 12}, colors::kFloor);
  SolidBox(root, "TurnRight", {6, -0.5f, 20}, {18, 1, 6}, colors::kFloor);
  Ramp(root, "Ramp1", {12, 0, 23}, {12, 1.5f, 31}, 6);
  SolidBox(root, "TurnLeft", {6, 1, 34}, {18, 1, 6}, colors::kFloor);
  // Stands only over the right end, x 9..15, where Ramp1 arrives; its base is 3 - 1.5 = 1.5, the
  // floor's top.
  CheckpointGate(root, "Checkpoint1", {12, 3, 34}, {6, 3, 1});
  SolidBox(root, "Lane2", {0, 1, 42}, {6, 1, 10}, colors::kFloor);
  SolidBox(root, "Lane3", {0, 1, 54}, {6, 1, 10}, colors::kFloor);  // gap 47..49
  CheckpointGate(root, "Checkpoint2", {0, 3, 52}, {6, 3, 1});
  Ramp(root, "Ramp2", {0, 1.5f, 59}, {0, 3, 67}, 6);
  SolidBox(root, "Summit", {0, 2.5f, 72}, {8, 1, 10}, colors::kFloor);
  FinishLine(root, {0, 4.5f, 75}, {8, 3, 1});

  auto& path = root.AddComponent<BotPath>();
  // Corners get a waypoint at each end, as straight legs would otherwise cut across empty space.
  path.Add({0, 0, 8})
      .Add({0, 0, 20})
      .Add({12, 0, 20})
      .Add({12, 0, 22.5f})
      .Add({12, 1.5f, 31})
      .Add({12, 1.5f, 34})
      .Add({0, 1.5f, 34})
      .Add({0, 1.5f, 46.7f}, true)
      .Add({0, 1.5f, 52})
      .Add({0, 1.5f, 58.5f})
      .Add({0, 3, 67})
      .Add({0, 3, 76});
}

}  // namespace scramble::content
