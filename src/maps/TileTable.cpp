/*
 * Checks a preset's number and starts spreading its flags over the tiles.
 */
#include "maps/TileTable.h"

#include "maps/FloorPreset.h"

namespace scramble {

void TileTable::OnTilesPreset(std::uint8_t preset) {
  // An unknown preset passes 0 flags, since its table cannot be indexed before the check.
  const std::size_t count = PresetCoverage("Tile floor", preset, tileTables.size(),
                                           preset < tileTables.size() ? tileTables[preset].isWalkables.size() : 0,
                                           childs.size());
  if (count == 0) return;
  StartCoroutine(ApplyFloorPreset(childs, tileTables[preset].isWalkables, count, kTilesPerFrame));
}

}  // namespace scramble
