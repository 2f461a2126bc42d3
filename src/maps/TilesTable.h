#pragma once
/// The floor presets of the preset-driven floors: which pieces hold.
///
/// `TilesTable` is a preset of the tile floor (`TileTable`), `TilesTables` one of the hex twin
/// (`HexTileTable`). Both are plain records authored with the map: one flag per floor piece, in
/// the order of the floor's `childs`; true means the piece holds.

#include <vector>

namespace scramble {

struct TilesTable {
  std::vector<bool> isWalkables;
};

struct TilesTables {
  std::vector<bool> isWalkables;
};

}  // namespace scramble
