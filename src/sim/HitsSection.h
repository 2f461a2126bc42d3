#pragma once
/// The pushes of a match: "hits" on every round (every push the room's players got in it, from
/// obstacles, fruit and doors, summed over the peers, since each peer pushes only its own
/// player), the same by kind ("hits_obstacle", "hits_fruit", "hits_door"), and on every player
/// its own totals.

#include "sim/ReportSection.h"

#include <memory>

namespace scramble::sim {

std::unique_ptr<ReportSection> MakeHitsSection();

}  // namespace scramble::sim
