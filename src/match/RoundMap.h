#pragma once
/// Which map the current round is played on: element "GameModeOrder" of the room property
/// "modes", a byte array with one map index per round. Map index n is the template at
/// "GameModes/GameMode" + n.

#include <optional>
#include <string>

namespace scramble {

/// The map index of the current round, or nothing (with an error log line) when the room has no
/// "modes", when it is not a byte array or when the round counter lies outside it.
std::optional<int> CurrentRoundMapIndex();

/// "GameModes/GameMode" + index in decimal.
std::string MapTemplatePath(int mapIndex);

}  // namespace scramble
