#pragma once
/// `TileObject`: one tile of the tile floor (`TileTable`), tagged "Tile".
///
/// Uninitialised until the round's preset reaches it (`init`): a trigger that ignores avatars.
/// Then it holds (solid; lit while stood on) or breaks as soon as the peer that owns an avatar
/// sees it over the tile, on that peer at once and on every other peer as the relay arrives.

#include "maps/FloorPiece.h"

namespace scramble {

class TileObject : public FloorPiece {
 public:
  bool init = false;  ///< a preset has been applied to this tile

  /// Applies the preset's flag: marks the tile initialised and sets its collider.
  void SetWalkable(bool walkable);
  /// The ground probe's report; nothing before `init`.
  void OnWalkover(const FloorStep& step) override;
};

}  // namespace scramble
