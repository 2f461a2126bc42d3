// Map 7, "Hex Rebound": one life on a floor of hex plates that vanish under the players and come
// back three seconds later, ringed by lucky plates: the round's preset decides which of those
// hold and which shatter.
#include "content/MapKit.h"
#include "content/MapTemplates.h"
#include "content/RoundMapKit.h"

namespace scramble::content {

namespace {
constexpr float kSpacing = 2.4f;
constexpr int kInnerRings = 9;
constexpr int kOuterRings = 2;  // the lucky ring, outside the inner floor
// Which lucky plates hold: preset p holds plate i when the pattern's bit (i + p) % 7 is set.
constexpr unsigned kPatterns[] = {0b1011010u, 0b0110101u, 0b1101001u};
}  // namespace

void BuildHexRebound(Object& root) {
  auto& rules = RoundRules(root, {.name = "Hex Rebound",
                                  .type = "Survival",
                                  .desc = "One life. Plates drop and come back: keep moving. Out on the ring, only some plates hold!",
                                  .picture = "Maps/HexRebound",
                                  .roundTime = 70,
                                  .oneLife = true,
                                  .survival = true,
                                  .deathHeight = -12});

  Object& floor = Object::Create("HexFloor", &root);
  auto& table = floor.AddComponent<HexTable>();
  table.reusable = true;
  table.reusableTimeCountdown = 3;
  table.defaultMat.name = "HexPlate";
  table.defaultMat.color = Color{0.6f, 0.5f, 0.95f, 1};
  table.newMatOnWalkover.name = "HexPlateStepped";
  table.newMatOnWalkover.color = Color{1.0f, 0.35f, 0.35f, 1};
  for (const Vector3& top : HexField({0, 0, 0}, 0, kInnerRings, kSpacing)) HexPlate(table, floor, top, kSpacing);

  Object& ring = Object::Create("LuckyRing", &root);
  auto& lucky = ring.AddComponent<HexTileTable>();
  for (const Vector3& top : HexField({0, 0, 0}, kInnerRings + 1, kInnerRings + kOuterRings, kSpacing)) {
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
  path.safeRadius = kInnerRings * kSpacing * 0.85f;
}

}  // namespace scramble::content
