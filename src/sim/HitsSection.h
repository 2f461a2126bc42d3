#pragma once
/// The obstacle pushes of a match: "hits" on every round (the pushes that obstacles gave the
/// room's players in it, summed over the peers, since each peer pushes only its own player),
/// and on every player its own total.

#include "sim/ReportSection.h"

#include <memory>

namespace scramble::sim {

std::unique_ptr<ReportSection> MakeHitsSection();

}  // namespace scramble::sim
