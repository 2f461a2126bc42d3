// Map 8, "Tile Trail": a race across a field of tiles of which only some hold; the round's
// preset decides which. Tiles that hold light up under the players, the others shatter.
#include "content/MapKit.h"
#include "content/MapTemplates.h"
#include "content/RoundMapKit.h"

namespace scramble::content {

namespace {
constexpr int kColumns = 5;
constexpr int kRows = 8;
constexpr float kPitch = 2.2f;
constexpr float kTileSize = kPitch;  // tiles touch: nobody crosses the field between them
constexpr float kFieldStart = 12;  // z of the field's near edge
// 'H' holds. Row 0 is the nearest; one tile of each row shatters.
constexpr const char* kPresets[][kRows] = {
    {"bHHHH", "HbHHH", "HHbHH", "HHHbH", "HHHHb", "HHHbH", "HHbHH", "HbHHH"},
    {"HHHHb", "HHHbH", "HHbHH", "HbHHH", "bHHHH", "HbHHH", "HHbHH", "HHHbH"},
    {"HHbHH", "bHHHH", "HHHHb", "HHbHH", "HbHHH", "HHHbH", "bHHHH", "HHbHH"},
};
}  // namespace

void BuildTileTrail(Object& root) {
  auto& rules = RoundRules(root, {.name = "Tile Trail",
                                  .type = "Race",
                                  .desc = "Cross the tiles to the finish. Some hold, some shatter: watch where the others step!",
                                  .picture = "Maps/TileTrail",
                                  .roundTime = 120});

  SolidBox(root, "Start", {0, -0.5f, 0}, {12, 1, 10}, colors::kStart);
  SpawnGrid(root, rules, {0, 0, 0});
  SolidBox(root, "Approach", {0, -0.5f, 8.5f}, {12, 1, 7}, colors::kFloor);
  CheckpointGate(root, "Checkpoint1", {0, 1.5f, 9}, {12, 3, 1});

  Object& field = Object::Create("TileField", &root);
  auto& table = field.AddComponent<TileTable>();
  for (int row = 0; row < kRows; ++row) {
    for (int column = 0; column < kColumns; ++column) {
      const Vector3 top((column - (kColumns - 1) * 0.5f) * kPitch, 0, kFieldStart + (row + 0.5f) * kPitch);
      FloorTile(table, field, top, kTileSize);
    }
  }
  for (const auto& preset : kPresets) {
    TilesTable flags;
    for (int row = 0; row < kRows; ++row) {
      for (int column = 0; column < kColumns; ++column) flags.isWalkables.push_back(preset[row][column] == 'H');
    }
    table.tileTables.push_back(std::move(flags));
  }

  const float fieldEnd = kFieldStart + kRows * kPitch;
  SolidBox(root, "Landing", {0, -0.5f, fieldEnd + 6}, {12, 1, 12}, colors::kFloor);
  CheckpointGate(root, "Checkpoint2", {0, 1.5f, fieldEnd + 2}, {12, 3, 1});
  FinishLine(root, {0, 1.5f, fieldEnd + 10}, {12, 3, 1});

  auto& path = root.AddComponent<BotPath>();
  path.Add({0, 0, 6})
      .Add({0, 0, kFieldStart - 1})
      .Add({0, 0, fieldEnd + 1.5f}, false, 2.5f)
      .Add({0, 0, fieldEnd + 11});
}

}  // namespace scramble::content
