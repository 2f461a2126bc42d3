#pragma once
/// What the chat, the menus and the scene utilities add to each scene. The scene builders call
/// one function each, so their own files stay about the match.
///
/// - Lobby ("MainScene"): a chat panel in the in-room panel (lines buffered for players who join
///   the room later) with its switch, the "LevelsButton" to the level select, and the cursor
///   released while the main menu shows.
/// - Round ("Game"): a chat panel with its switch, the overlay chat, the pause button and menu,
///   and the cursor released on the eliminated and winner panels.
/// - Results ("Eliminated"): a chat panel with its switch, a random sky for the coming round, a
///   random tip under the results, the win sound and a confetti burst that removes itself on the
///   winner screen, the cursor released.
/// - Level select ("LevelSelect", appended to the build list): 80 level buttons locked beyond
///   "LevelPassed", and the way back to the lobby.

#include "platform/engine.h"

namespace scramble::content {

inline constexpr const char* kLevelSelectScene = "LevelSelect";

/// `mainMenu` is the lobby's main controls, `inRoomPanel` the panel shown while in a room.
void AddLobbyExtras(Object& mainMenu, Object& inRoomPanel);
/// `hud` is the round HUD; the pre-round panel is its child "PreGameUI".
void AddRoundExtras(Object& hud);
/// `canvas` holds the results and winner screens ("ResultsScreen", "WinnerScreen").
void AddResultsExtras(Object& canvas);
void AddLevelSelectScene(Content& content);

}  // namespace scramble::content
