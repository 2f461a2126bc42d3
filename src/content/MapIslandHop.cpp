// Map 2, "Island Hop": a bridge, then islands 2 units apart that rise and fall, then the finish.
#include "content/MapKit.h"
#include "content/MapTemplates.h"

namespace scramble::content {

// Lays the course along increasing z and then gives bots a path over it. Boxes are placed by their
// centres and are 1 thick, so a surface lies 0.5 above the y given, and the waypoints use that
// surface height. Moving or raising an island therefore means changing its waypoints too, and the
// checkpoint or finish volume if it carries one.
void BuildIslandHop(Object& root) {
  auto& rules = RoundRules(root, {.name = "Island Hop",
                                  .type = "Race",
                                  .desc = "Hop from island to island. Don't get your feet wet!",
                                  .picture = "Maps/IslandHop",
                                  .roundTime = 90});

  SolidBox(root, "Start", {0, -0.5f, 0}, {12, 1, 10}, colors::kStart);
  SpawnGrid(root, rules, {0, 0, 0});
  SolidBox(root, "Bridge", {0, -0.5f, 9}, {6, 1, 8}, colors::kFloor);  // z 5..13
  // Islands of 5 x 5, gaps of 2: (x, top, z of the centre).
  SolidBox(root, "Island1", {0, -0.5f, 17.5f}, {5, 1, 5}, colors::kRamp);
  // Centre y 0 puts the top at 0.5. It spans z 22 to 27, and Island1 ends at 20, which leaves the
  // gap of 2.
  SolidBox(root, "Island2", {1.5f, 0, 24.5f}, {5, 1, 5}, colors::kRamp);
  SolidBox(root, "Island3", {-1, 0.5f, 31.5f}, {5, 1, 5}, colors::kRamp);
  SolidBox(root, "Island4", {1, 0, 38.5f}, {5, 1, 5}, colors::kRamp);
  // Three high and centred at y 2, so it starts at 0.5, exactly the top of Island4.
  CheckpointGate(root, "Checkpoint1", {1, 2, 38.5f}, {5, 3, 1});
  SolidBox(root, "Island5", {0, 0.5f, 45.5f}, {5, 1, 5}, colors::kRamp);
  SolidBox(root, "Island6", {0, 1, 52.5f}, {5, 1, 5}, colors::kRamp);
  SolidBox(root, "Shore", {0, 1, 62}, {10, 1, 10}, colors::kFloor);  // z 57..67
  FinishLine(root, {0, 3, 64}, {10, 3, 1});

  auto& path = root.AddComponent<BotPath>();
  // The points passed true lie 0.3 short of a far edge: 12.7 on the bridge that ends at 13, 19.7
  // on Island1 that ends at 20.
  path.Add({0, 0, 6})
      .Add({0, 0, 12.7f}, true)
      .Add({0, 0, 17.5f})
      .Add({0.5f, 0, 19.7f}, true)
      .Add({1.5f, 0.5f, 24.5f})
      .Add({0.5f, 0.5f, 26.7f}, true)
      .Add({-1, 1, 31.5f})
      .Add({0, 1, 33.7f}, true)
      .Add({1, 0.5f, 38.5f})
      .Add({0.5f, 0.5f, 40.7f}, true)
      .Add({0, 1, 45.5f})
      .Add({0, 1, 47.7f}, true)
      .Add({0, 1.5f, 52.5f})
      .Add({0, 1.5f, 54.7f}, true)
      .Add({0, 1.5f, 60})
      .Add({0, 1.5f, 65});
}

}  // namespace scramble::content
