// Map 5, "Ring Arena": one life on a central square swept by a low arm, with four wings on narrow
// bridges that pendulum balls swing over.
#include "content/MapKit.h"
#include "content/ObstacleKit.h"
#include "content/MapTemplates.h"

namespace scramble::content {

void BuildRingArena(Object& root) {
  auto& rules = RoundRules(root, {.name = "Ring Arena",
                                  .type = "Survival",
                                  .desc = "One life. Hold your ground in the middle or run for the wings!",
                                  .picture = "Maps/RingArena",
                                  .roundTime = 75,
                                  .oneLife = true,
                                  .survival = true});

  SolidBox(root, "Centre", {0, -0.5f, 0}, {14, 1, 14}, colors::kArena);
  SpawnGrid(root, rules, {0, 0, 0});
  SolidBox(root, "BridgeNorth", {0, -0.5f, 9.5f}, {2, 1, 5}, colors::kFloor);
  SolidBox(root, "BridgeSouth", {0, -0.5f, -9.5f}, {2, 1, 5}, colors::kFloor);
  SolidBox(root, "BridgeEast", {9.5f, -0.5f, 0}, {5, 1, 2}, colors::kFloor);
  SolidBox(root, "BridgeWest", {-9.5f, -0.5f, 0}, {5, 1, 2}, colors::kFloor);
  SolidBox(root, "WingNorth", {0, -0.5f, 15}, {8, 1, 6}, colors::kRamp);
  SolidBox(root, "WingSouth", {0, -0.5f, -15}, {8, 1, 6}, colors::kRamp);
  SolidBox(root, "WingEast", {15, -0.5f, 0}, {6, 1, 8}, colors::kRamp);
  SolidBox(root, "WingWest", {-15, -0.5f, 0}, {6, 1, 8}, colors::kRamp);

  // A low arm sweeps the square; balls swing over the bridges and knock players off them.
  Sweeper(root, "Sweeper", {0, 0, 0}, 7, 0.1f, 0.6f, ForCrowd(130, 80), {-0.3f, 0, 0});
  Pendulums(root, "BridgeBallsNS", {{0, 8.2f, 9.5f}, {0, 8.2f, -9.5f}}, 7, 1.6f, {-1, 0});
  Pendulums(root, "BridgeBallsEW", {{9.5f, 8.2f, 0}, {-9.5f, 8.2f, 0}}, 7, 1.6f, {0.5f, -0.5f}, false);

  auto& path = root.AddComponent<BotPath>();
  path.survival = true;
  path.safeCentre = {0, 0, 0};
  path.safeRadius = 5;
  path.Add({3, 0, 3}).Add({-3, 0, 3}).Add({-3, 0, -3}).Add({3, 0, -3});
}

}  // namespace scramble::content
