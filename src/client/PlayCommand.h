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

/// The player's deployment settings file in the same folder: "<data>/scramble/settings.json"
/// ("" when no data folder is known). Read when it exists and no `--settings` is given.
std::string UserSettingsPath();

}  // namespace scramble::client
