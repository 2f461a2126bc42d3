#pragma once
/// Everything the game needs that an editor would have authored: the scenes in build order and
/// the templates by resource path. Built once and shared, read-only, by every world.
///
/// Build order: 0 "Splash" (loads the lobby at once), 1 "MainScene", 2 "Game", 3 "Eliminated".
/// The pause menu's exit loads build index 1, the lobby.

#include "platform/engine.h"

#include <memory>

namespace scramble::content {

std::shared_ptr<const Content> MakeGameContent();

}  // namespace scramble::content
