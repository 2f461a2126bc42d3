#pragma once
/// `scramble play`: the windowed game.

#include <string>

namespace CLI {
class App;
}

namespace scramble::client {

struct WindowOptions;

void AddPlayCommand(CLI::App& app);
/// `scramble watch`: a simulated match in the window.
void AddWatchCommand(CLI::App& app);
/// The window's own options (size, screenshots, sound, closing, frame costs) on `command`.
void AddWindowOptions(CLI::App& command, WindowOptions& options);

/// The player's preference file in the user's data folder ($XDG_DATA_HOME, else
/// ~/.local/share): "<data>/scramble/prefs.sqlite"; "" when neither is known.
std::string UserPrefsPath();

/// The player's deployment settings file in the same folder: "<data>/scramble/settings.json"
/// ("" when no data folder is known). Read when it exists and no `--settings` is given.
std::string UserSettingsPath();

}  // namespace scramble::client
