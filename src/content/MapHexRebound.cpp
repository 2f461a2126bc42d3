// Map 7, "Hex Rebound": one life on a floor of hex plates that vanish under the players and come
// back two seconds later, ringed by lucky plates: the round's preset decides which of those
// hold and which shatter. The inner floor grows with the round's crowd (about 40 plates per
// player, 9 to 17 rings), the plates stay away 2 s and the round lasts 35 s, so that a round
// leaves about half of its players whether 8 or 30 play it.
#include "content/MapKit.h"
#include "content/MapTemplates.h"
#include "content/RoundMapKit.h"

namespace scramble::content {

namespace {
constexpr float kSpacing = 2.4f;
constexpr int kFewestInnerRings = 9;
constexpr int kMostInnerRings = 17;
constexpr float kPlatesPerPlayer = 40;
constexpr int kOuterRings = 2;  // the lucky ring, outside the inner floor
// Which lucky plates hold: preset p holds plate i when the pattern's bit (i + p) % 7 is set.
constexpr unsigned kPatterns[] = {0b1011010u, 0b0110101u, 0b1101001u};
}  // namespace

void BuildHexRebound(Object& root) {
  auto& rules = RoundRules(root, {.name = "Hex Rebound",
                                  .type = "Survival",
                                  .desc = "One life. Plates drop and come back: keep moving. Out on the ring, only some plates hold!",
                                  .picture = "Maps/HexRebound",
                                  .roundTime = ForCrowd(25, 35),
                                  .oneLife = true,
                                  .survival = true});

  int innerRings = kFewestInnerRings;
  while (innerRings < kMostInnerRings &&
         1 + 3 * innerRings * (innerRings + 1) < kPlatesPerPlayer * ExpectedRoundPlayers()) {
    ++innerRings;
  }
  Object& floor = Object::Create("HexFloor", &root);
  auto& table = floor.AddComponent<HexTable>();
  table.reusable = true;
  table.reusableTimeCountdown = 2;
  table.defaultMat.name = "HexPlate";
  table.defaultMat.color = Color{0.6f, 0.5f, 0.95f, 1};
  table.newMatOnWalkover.name = "HexPlateStepped";
  table.newMatOnWalkover.color = Color{1.0f, 0.35f, 0.35f, 1};
  for (const Vector3& top : HexField({0, 0, 0}, 0, innerRings, kSpacing)) HexPlate(table, floor, top, kSpacing);

  Object& ring = Object::Create("LuckyRing", &root);
  auto& lucky = ring.AddComponent<HexTileTable>();
  for (const Vector3& top : HexField({0, 0, 0}, innerRings + 1, innerRings + kOuterRings, kSpacing)) {
    PresetHexPlate(lucky, ring, top, kSpacing);
  }
  for (std::size_t p = 0; p < std::size(kPatterns); ++p) {
    TilesTables preset;
    for (std::size_t i = 0; i < lucky.childs.size(); ++i) preset.isWalkables.push_back((kPatterns[p] >> ((i + p) % 7)) & 1u);
    lucky.tileTables.push_back(std::move(preset));
  }

  SpawnOnPlates(root, rules, HexField({0, 0, 0}, 2, 6, kSpacing));

  auto& path = root.AddComponent<BotPath>();
  path.survival = true;
  path.safeCentre = {0, 0, 0};
  path.safeRadius = innerRings * kSpacing * 0.85f;
}

}  // namespace scramble::content
