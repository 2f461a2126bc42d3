#pragma once
// Where the match meets the online services.

#include "platform/room.h"

#include <string>

namespace scramble::online {

/// The results scene found its winner: on the winner's own device (recognised by the room's
/// player identity, not by nickname, so a namesake never counts the win), and only with a
/// highscore controller present, the win is reported under `name` and "LocalWins" grows by 1.
/// Returns whether this device reported it.
bool ReportMatchWin(PlayerHandle winner, const std::string& name);

/// The lobby knows the player's nickname: confirmed just now, or stored and read at the lobby's
/// start. Without an account yet, the account is made and named; a changed nickname moves the
/// player to a new account under it; otherwise the account is announced online and the friends
/// are polled. Nothing without an account client in the scene.
void StartAccount(const std::string& nickname, bool nameChanged);

}  // namespace scramble::online
