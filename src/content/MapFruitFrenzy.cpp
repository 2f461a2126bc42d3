// Map 10, "Fruit Frenzy": one life on a square arena under a rain of fruit shot in from cannons
// all around; a fruit knocks a player away and up, and over the edge is out. Two fruits every
// 1.4 s: each player's odds do not depend on the crowd, and these leave about half of them.
#include "content/MapKit.h"
#include "content/MapTemplates.h"
#include "content/RoundMapKit.h"
#include "maps/DestroyFruit.h"
#include "platform/audio.h"
#include "platform/physics.h"
#include "platform/rendering.h"

#include <cmath>

namespace scramble::content {

namespace {
constexpr float kArena = 22;
constexpr int kCannons = 8;
constexpr float kCannonRadius = 15;
constexpr float kCannonHeight = 5;
}  // namespace

void BuildFruitFrenzy(Object& root) {
  auto& rules = RoundRules(root, {.name = "Fruit Frenzy",
                                  .type = "Survival",
                                  .desc = "One life. Fruit rains in from every side: dodge it, or get knocked off the arena!",
                                  .picture = "Maps/FruitFrenzy",
                                  .roundTime = 60,
                                  .oneLife = true,
                                  .survival = true});

  SolidBox(root, "Arena", {0, -0.5f, 0}, {kArena, 1, kArena}, colors::kArena);
  SpawnGrid(root, rules, {0, 0, 0});

  Object& launcher = Object::Create("FruitCannons", &root);
  launcher.AddComponent<AudioSource>();
  auto& spawn = launcher.AddComponent<SpawnFruits>();
  spawn.fruitTemplates = FruitKinds();
  spawn.shootClips = {AudioClip{"FruitShot1", 0.4f}, AudioClip{"FruitShot2", 0.4f}, AudioClip{"FruitShot3", 0.4f}};
  spawn.particles = Burst("FruitLaunch", Color{1, 1, 1, 1});
  spawn.timeToSpawn = ForCrowd(2.8f, 1.4f);
  spawn.sameTimeSpawnCount = static_cast<int>(std::lround(ForCrowd(1, 2)));
  for (int c = 0; c < kCannons; ++c) {
    const float angle = (360.0f / kCannons) * c + 22.5f;
    const Vector3 outward(std::sin(angle * kDeg2Rad), 0, std::cos(angle * kDeg2Rad));
    Object& cannon = Object::Create("Cannon" + std::to_string(c), &launcher);
    cannon.SetLocalPosition(outward * kCannonRadius + Vector3(0, kCannonHeight, 0));
    // Its own forward axis points away from the arena: the launch push (up and backwards in
    // the fruit's own axes) throws fruit inwards.
    cannon.SetLocalRotation(LookRotation(outward, vec3::up));
    SolidBox(root, "CannonBase" + std::to_string(c), outward * (kCannonRadius + 0.5f) + Vector3(0, kCannonHeight * 0.5f - 0.6f, 0),
             {1.6f, kCannonHeight - 1.2f, 1.6f}, colors::kWall);
    spawn.spawnFruitPositions.emplace_back(&cannon);
  }

  // Fruit that leaves the arena falls into the kill volume below it.
  Object& kill = Object::Create("FruitKill", &root);
  kill.SetLocalPosition({0, -7, 0});
  auto& volume = kill.AddComponent<BoxCollider>();
  volume.SetSize({90, 2, 90});
  volume.SetTrigger(true);
  kill.AddComponent<DestroyFruit>();

  auto& path = root.AddComponent<BotPath>();
  path.survival = true;
  path.safeCentre = {0, 0, 0};
  path.safeRadius = kArena * 0.5f - 2;
}

}  // namespace scramble::content
