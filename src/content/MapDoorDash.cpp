// Map 9, "Door Dash": a race through five walls of doors. In each wall one door (two in walls
// of five or more) shatters when a player jumps into it; the others throw the jumper back.
#include "content/MapKit.h"
#include "content/MapTemplates.h"
#include "content/RoundMapKit.h"

namespace scramble::content {

namespace {
constexpr float kWidth = 14;
constexpr float kDoorHeight = 3.6f;
struct Wall {
  float z;
  int doors;
};
constexpr Wall kWalls[] = {{14, 3}, {25, 4}, {36, 5}, {47, 6}, {58, 4}};
}  // namespace

void BuildDoorDash(Object& root) {
  auto& rules = RoundRules(root, {.name = "Door Dash",
                                  .type = "Race",
                                  .desc = "Jump into the doors! Some shatter, some bounce you back. Find the way through every wall!",
                                  .picture = "Maps/DoorDash",
                                  .roundTime = 120});

  SolidBox(root, "Start", {0, -0.5f, 0}, {kWidth, 1, 10}, colors::kStart);
  SpawnGrid(root, rules, {0, 0, 0});
  SolidBox(root, "Course", {0, -0.5f, 37.5f}, {kWidth, 1, 65}, colors::kFloor);

  Object& doors = Object::Create("DashDoors", &root);
  auto& map = doors.AddComponent<DashDoorsMap>();
  int checkpoint = 1;
  for (std::size_t w = 0; w < std::size(kWalls); ++w) {
    DoorRow(map, doors, "Wall" + std::to_string(w), kWalls[w].z, kWalls[w].doors, kWidth, kDoorHeight);
    CheckpointGate(root, "Checkpoint" + std::to_string(checkpoint++), {0, 1.5f, kWalls[w].z + 3}, {kWidth, 3, 1});
  }
  FinishLine(root, {0, 1.5f, 67}, {kWidth, 3, 1});

  auto& path = root.AddComponent<BotPath>();
  path.Add({0, 0, 6});
  for (const Wall& wall : kWalls) path.Add({0, 0, wall.z - 3}, false, 2.5f).Add({0, 0, wall.z + 3}, false, 2.5f);
  path.Add({0, 0, 68});
}

}  // namespace scramble::content
