/*
 * Holds back walkover reports until a preset has set the tile.
 */
#include "maps/TileObject.h"

namespace scramble {

void TileObject::SetWalkable(bool walkable) {
  init = true;
  FloorPiece::SetWalkable(walkable);
}

void TileObject::OnWalkover() {
  if (!init) return;
  Walkover();
}

}  // namespace scramble
