// Map 6, "Hex Drop": one life on four stacked floors of hex plates that give way a second
// after they are stood on; players fall from floor to floor, and below the last one is out.
// Each player uses about a plate a second wherever it stands, so the floors are sized by the
// round's crowd: some 23 plates per player on each floor for 8 players, 32 for 30 (a crowd
// also jostles and shares plates), which leaves about half of them at the end of the round
// whether 8 or 30 play it. The top floor always holds the spawn field (6 rings); the floors
// below shrink to the crowd, down to 3 rings, but keep the top floor's size for the last one or
// two players of a match, whom a small floor would all drop.
#include "content/MapKit.h"
#include "content/MapTemplates.h"
#include "content/RoundMapKit.h"

#include <algorithm>
#include <cmath>

namespace scramble::content {

namespace {
constexpr float kSpacing = 2.6f;
constexpr int kSpawnRings = 6;   // the spawn field's size: the top floor has at least as many
constexpr int kFewestRings = 3;  // the floors below, from six players on
constexpr int kMostRings = 17;
/// Plates per player on each floor: more for a bigger crowd.
float PlatesPerPlayer(int players) { return 20 + static_cast<float>(players) / 2.5f; }
/// Rings of a floor for `players`: a field of r rings has 1 + 3r(r + 1) plates.
int RingsFor(int players) {
  int rings = static_cast<int>(std::lround(ForCrowd(kSpawnRings, kFewestRings)));
  const float wanted = PlatesPerPlayer(players) * static_cast<float>(players);
  while (rings < kMostRings && static_cast<float>(1 + 3 * rings * (rings + 1)) < wanted) ++rings;
  return rings;
}
constexpr float kLayerGap = 6;
constexpr int kLayers = 4;
const Color kLayerColors[kLayers] = {
    {0.35f, 0.75f, 0.95f, 1}, {0.55f, 0.85f, 0.45f, 1}, {0.95f, 0.7f, 0.3f, 1}, {0.9f, 0.45f, 0.75f, 1}};
}  // namespace

void BuildHexDrop(Object& root) {
  auto& rules = RoundRules(root, {.name = "Hex Drop",
                                  .type = "Survival",
                                  .desc = "One life. The plates vanish under your feet: keep moving, and mind the floors below!",
                                  .picture = "Maps/HexDrop",
                                  .roundTime = 45,
                                  .oneLife = true,
                                  .survival = true});

  Object& floor = Object::Create("HexFloor", &root);
  auto& table = floor.AddComponent<HexTable>();
  table.defaultMat.name = "HexPlate";
  table.newMatOnWalkover.name = "HexPlateStepped";
  table.newMatOnWalkover.color = Color{1.0f, 0.35f, 0.35f, 1};
  const int rings = RingsFor(ExpectedRoundPlayers());
  for (int layer = 0; layer < kLayers; ++layer) {
    Object& level = Object::Create("Layer" + std::to_string(layer), &floor);
    table.defaultMat.color = kLayerColors[layer];
    const int layerRings = layer == 0 ? std::max(rings, kSpawnRings) : rings;
    for (const Vector3& top : HexField({0, -layer * kLayerGap, 0}, 0, layerRings, kSpacing)) {
      HexPlate(table, level, top, kSpacing);
    }
  }
  table.defaultMat.color = kLayerColors[0];

  // The players start spread over the top floor, each on a plate of its own.
  SpawnOnPlates(root, rules, HexField({0, 0, 0}, 2, 6, kSpacing));

  auto& path = root.AddComponent<BotPath>();
  path.survival = true;
  path.safeCentre = {0, 0, 0};
  path.safeRadius = static_cast<float>(rings) * kSpacing * 0.8f;  // over the floors below
}

}  // namespace scramble::content
