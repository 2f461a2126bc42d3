#pragma once
/// `HexTileObject`: one plate of the preset-driven hex floor (`HexTileTable`), tagged "Tile" so
/// that the avatars' ground probe reports it directly.
///
/// A trigger until the preset sets it; then it holds (lit while stood on) or shatters when an
/// avatar is over it.

#include "maps/FloorPiece.h"

namespace scramble {

class HexTileObject : public FloorPiece {
 public:
  /// The ground probe's report.
  void OnWalkover(const FloorStep& step) override { Walkover(step); }
};

}  // namespace scramble
