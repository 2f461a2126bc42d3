/*
 * Drops walk reports until SetWalkable, which hides the non-virtual base method, has run.
 */
#include "maps/TileObject.h"

namespace scramble {

void TileObject::SetWalkable(bool walkable) {
  init = true;
  FloorPiece::SetWalkable(walkable);
}

void TileObject::OnWalkover(const FloorStep& step) {
  if (!init) return;
  Walkover(step);
}

}  // namespace scramble
