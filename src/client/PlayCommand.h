#pragma once
/// `scramble play`: the windowed game.

#include <string>

namespace CLI {
class App;
}

namespace scramble::client {

void AddPlayCommand(CLI::App& app);

/// The player's preference file in the user's data folder ($XDG_DATA_HOME, else
/// ~/.local/share): "<data>/scramble/prefs.sqlite"; "" when neither is known.
std::string UserPrefsPath();

}  // namespace scramble::client
