// Map 4, "Last Stand": one life on a square arena with low blocks to hide behind.
#include "content/MapKit.h"
#include "content/MapTemplates.h"

namespace scramble::content {

void BuildLastStand(Object& root) {
  auto& rules = RoundRules(root, {.name = "Last Stand",
                                  .type = "Survival",
                                  .desc = "One life. Stay on the arena until the time runs out!",
                                  .picture = "Maps/LastStand",
                                  .roundTime = 60,
                                  .oneLife = true,
                                  .survival = true,
                                  .deathHeight = -10});

  SolidBox(root, "Arena", {0, -0.5f, 0}, {24, 1, 24}, colors::kArena);
  SpawnGrid(root, rules, {0, 0, 0});
  SolidBox(root, "BlockNE", {7, 0.5f, 7}, {2, 1, 2}, colors::kWall);
  SolidBox(root, "BlockNW", {-7, 0.5f, 7}, {2, 1, 2}, colors::kWall);
  SolidBox(root, "BlockSE", {7, 0.5f, -7}, {2, 1, 2}, colors::kWall);
  SolidBox(root, "BlockSW", {-7, 0.5f, -7}, {2, 1, 2}, colors::kWall);

  auto& path = root.AddComponent<BotPath>();
  path.survival = true;
  path.safeCentre = {0, 0, 0};
  path.safeRadius = 8;
  path.Add({4, 0, 4}).Add({-4, 0, 4}).Add({-4, 0, -4}).Add({4, 0, -4});
}

}  // namespace scramble::content
