#pragma once
/// The report section "eliminated_names": per round, the nicknames of the players who did not
/// qualify, by join number, beside the round's "eliminated" count in the JSON.

#include "sim/ReportSection.h"

namespace scramble::sim {

std::unique_ptr<ReportSection> MakeEliminatedNamesSection();

}  // namespace scramble::sim
