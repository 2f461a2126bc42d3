#pragma once
/// The floors of a match: what each peer's floor looked like at the end of each round (the hex
/// floor's plates, by how many times each was stepped on; the tiles and preset plates, broken or
/// not; the doors, knocked out or not), taken a moment after the peer saw the round end, when
/// every step relayed before the end has arrived. Peers of a room must show the same floor:
/// the first plate, tile or door that differs between two peers is a disagreement. Fruit is
/// each peer's own physics and is not recorded. Each round reports "floor_broken", the pieces
/// stepped away on the peer that saw the most of the match.

#include "sim/ReportSection.h"

#include <memory>

namespace scramble::sim {

/// Seconds after the round's end at which a peer's floor is read.
inline constexpr double kFloorSettleSeconds = 2;

std::unique_ptr<ReportSection> MakeFloorSection();

}  // namespace scramble::sim
