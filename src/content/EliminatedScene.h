#pragma once
#include "platform/engine.h"

#include <string>
#include <vector>

namespace scramble::content {

/// "Eliminated": the results of a round on a row of 30 cubes, and the winner screen; with the
/// holder template that carries a player's name and skin model on a cube.
void AddEliminatedScene(Content& content);

/// The skin model names in skin-id order, for the results scene.
std::vector<std::string> ResultSkinNames();

}  // namespace scramble::content
