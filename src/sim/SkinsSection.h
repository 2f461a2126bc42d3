#pragma once
/// The skins of a match: each bot's skin, whether it unlocked it with a rewarded video before
/// the match, and the agreement of every peer on every player's skin.

#include "sim/ReportSection.h"

namespace scramble::sim {

std::unique_ptr<ReportSection> MakeSkinsSection();

}  // namespace scramble::sim
