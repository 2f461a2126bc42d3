#pragma once
#include "platform/engine.h"

namespace scramble::content {

/// Build index 2, "Game": one round. The round view, the map and avatar manager, the round HUD
/// (qualification count, time left, pre-round panel, countdown, winner and eliminated screens,
/// spectator texts and buttons, checkpoint alert, disconnect alert), the overview camera and the
/// one-minute countdown that lives for the whole run.
void AddGameScene(Content& content);

}  // namespace scramble::content
