// "Spin Out": one life on a round island swept by an arm, with pendulum balls crossing it and
// bumpers on its rim, for 75 s on an island 18 across. A slow arm stays on a player longer and
// throws more off (at 60 degrees a second about two thirds of eight players went, at 130 one in
// ten): it turns at 75 from eight players on, which leaves about half, and up to 130 for the
// final few, so that a round of one or two rarely ends with nobody.
#include "content/MapKit.h"
#include "content/MapTemplates.h"
#include "content/ObstacleKit.h"
#include "platform/physics.h"
#include "platform/rendering.h"

namespace scramble::content {

namespace {
constexpr float kRadius = 9;  // the island's
}  // namespace

void BuildSpinOut(Object& root) {
  auto& rules = RoundRules(root, {.name = "Spin Out",
                                  .type = "Survival",
                                  .desc = "One life. Jump the sweepers, dodge the balls, stay on the island!",
                                  .picture = "Maps/SpinOut",
                                  .roundTime = 75,
                                  .oneLife = true,
                                  .survival = true});

  Object& island = Object::Create("Island", &root);
  island.SetLocalPosition({0, -0.5f, 0});
  island.SetLocalScale({2 * kRadius, 0.5f, 2 * kRadius});
  Material ground;
  ground.name = "Island";
  ground.color = colors::kArena;
  island.AddComponent<MeshRenderer>(MeshShape::Cylinder, ground);
  auto& shape = island.AddComponent<CylinderCollider>();
  shape.SetRadius(0.5f);
  shape.SetHeight(2);
  SpawnGrid(root, rules, {0, 0, 4.5f});

  // A low arm turning about the middle.
  Sweeper(root, "Sweeper", {0, 0, 0}, kRadius - 0.5f, 0.1f, 0.6f, ForCrowd(130, 75), {-0.3f, 0, 0});

  // Two balls swinging across the island's south side.
  Pendulums(root, "Pendulums", {{0, 8.2f, -4.5f}, {0, 8.2f, -7.2f}}, 7, 1.8f, {-1, 0.3f});

  // Bumpers on the rim throw whoever strays there further out.
  Bouncer(root, "RimBallEast", {kRadius - 1, 0.9f, 0}, 1.6f);
  Bouncer(root, "RimBallWest", {1 - kRadius, 0.9f, 0}, 1.6f);
  Bumper(root, "RimPillarNorth", {0, 0.75f, kRadius - 0.8f}, {2, 1.5f, 1}, {0, 0.3f, 1}, 0.8f);
  Bumper(root, "RimPillarSouth", {0, 0.75f, 0.8f - kRadius}, {2, 1.5f, 1}, {0, 0.3f, -1}, 0.8f);

  auto& path = root.AddComponent<BotPath>();
  path.survival = true;
  path.safeCentre = {0, 0, 0};
  path.safeRadius = 6;
  path.Add({3, 0, 3}).Add({-3, 0, 3}).Add({-3, 0, -3}).Add({3, 0, -3});
}

}  // namespace scramble::content
