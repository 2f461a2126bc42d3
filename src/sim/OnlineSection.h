#pragma once
/// The online services' part of the match report: each bot's friend count (as its friends
/// list holds it) and, at the end, the leaderboard's top entries as the backend returns them.

#include "sim/ReportSection.h"

#include <memory>

namespace scramble::sim {

std::unique_ptr<ReportSection> MakeOnlineSection();

}  // namespace scramble::sim
