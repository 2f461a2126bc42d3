// Map 4, "Last Stand": one life on a square arena swept by two low arms, with blocks to dodge
// behind and bumpers by the edges.
#include "content/MapKit.h"
#include "content/ObstacleKit.h"
#include "content/MapTemplates.h"

namespace scramble::content {

void BuildLastStand(Object& root) {
  auto& rules = RoundRules(root, {.name = "Last Stand",
                                  .type = "Survival",
                                  .desc = "One life. Stay on the arena until the time runs out!",
                                  .picture = "Maps/LastStand",
                                  .roundTime = 60,
                                  .oneLife = true,
                                  .survival = true});

  SolidBox(root, "Arena", {0, -0.5f, 0}, {24, 1, 24}, colors::kArena);
  SpawnGrid(root, rules, {0, 0, 0});
  SolidBox(root, "BlockNE", {7, 0.5f, 7}, {2, 1, 2}, colors::kWall);
  SolidBox(root, "BlockNW", {-7, 0.5f, 7}, {2, 1, 2}, colors::kWall);
  SolidBox(root, "BlockSE", {7, 0.5f, -7}, {2, 1, 2}, colors::kWall);
  SolidBox(root, "BlockSW", {-7, 0.5f, -7}, {2, 1, 2}, colors::kWall);

  // Two low arms sweep the whole arena from its middle; bumpers by the edges throw players out.
  const float armSpeed = ForCrowd(25, 45);
  Sweeper(root, "SweeperA", {0, 0, 0}, 12, 0.1f, 0.6f, armSpeed, {-0.7f, 0, 0});
  Sweeper(root, "SweeperB", {0, 0, 0}, 12, 0.1f, 0.6f, armSpeed, {-0.7f, 0, 0}, 180);
  Bouncer(root, "EdgeBallNorth", {0, 0.9f, 11}, 1.6f);
  Bouncer(root, "EdgeBallSouth", {0, 0.9f, -11}, 1.6f);
  Bouncer(root, "EdgeBallEast", {11, 0.9f, 0}, 1.6f);
  Bouncer(root, "EdgeBallWest", {-11, 0.9f, 0}, 1.6f);

  auto& path = root.AddComponent<BotPath>();
  path.survival = true;
  path.safeCentre = {0, 0, 0};
  path.safeRadius = 8;
  path.Add({4, 0, 4}).Add({-4, 0, 4}).Add({-4, 0, -4}).Add({4, 0, -4});
}

}  // namespace scramble::content
