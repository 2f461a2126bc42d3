/*
 * Registers the `play` subcommand and turns its options into a client run. AddPlayCommand only
 * binds options to fields; the work happens in the callback, which CLI11 calls after parsing: it
 * checks the nickname, picks the preference and deployment files, loads the latter and starts the
 * client. Failures leave as CLI11 exceptions. The path functions here also settle where the user's
 * files live.
 */
#include "client/PlayCommand.h"

#include "client/ClientApp.h"
#include "platform/nickname.h"
#include "platform_data/DeploymentFile.h"

#include <CLI/CLI.hpp>

#include <cstdlib>
#include <filesystem>
#include <memory>

namespace scramble::client {

namespace {
/// "<data>/scramble", made if missing; "" when neither data folder is known.
std::filesystem::path UserDataFolder() {
  std::filesystem::path base;
  // A variable that is set but empty counts as unset, here and for HOME; otherwise the folder
  // would end up relative to the working directory.
  if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg) {
    base = xdg;
  } else if (const char* home = std::getenv("HOME"); home && *home) {
    base = std::filesystem::path(home) / ".local" / "share";
  } else {
    return {};
  }
  // The error code keeps a failure, such as a read-only home, from throwing. It is not looked at,
  // so the returned folder may not exist.
  std::error_code ec;
  std::filesystem::create_directories(base / "scramble", ec);
  return base / "scramble";
}
}  // namespace

std::string UserPrefsPath() {
  const std::filesystem::path folder = UserDataFolder();
  return folder.empty() ? "" : (folder / "prefs.sqlite").string();
}

std::string UserSettingsPath() {
  const std::filesystem::path folder = UserDataFolder();
  return folder.empty() ? "" : (folder / "settings.json").string();
}

// CLI11 keeps references to these fields and writes them while parsing, so `options` must outlive
// the parse. The defaults shown in the help are the values the fields hold at this moment.
void AddWindowOptions(CLI::App& command, WindowOptions& options) {
  command.add_option("--screenshot", options.screenshotDir, "Save a PNG (and what was drawn, as JSON) in DIR at each scene change and every few seconds");
  command.add_option("--screenshot-every", options.screenshotEvery, "Seconds between screenshots")->capture_default_str();
  command.add_option("--width", options.width, "Window width")->check(CLI::Range(160, 7680))->capture_default_str();
  command.add_option("--height", options.height, "Window height")->check(CLI::Range(120, 4320))->capture_default_str();
  command.add_flag("--hidden", options.hidden, "Draw without showing the window");
  command.add_flag("--mute", options.mute, "No sound");
  command.add_option("--quit-after", options.quitAfter, "Close after this many seconds of the match clock");
  command.add_flag("--stats", options.stats, "Print the frame cost per scene at the end");
}

void AddPlayCommand(CLI::App& app) {
  // Shared because this function returns before the command line is parsed. The callback holds a
  // copy of the pointer, and so keeps the fields the options write to alive as long as the
  // subcommand.
  auto options = std::make_shared<ClientOptions>();
  CLI::App* play = app.add_subcommand("play", "Play in a window: a local match against bots, or on a running server");
  play->add_option("--name", options->session.name, "Nickname (3 to 12 characters); stored for next time");
  play->add_option("--bots", options->session.bots, "Bots in the local match")->check(CLI::Range(0, 29))->capture_default_str();
  play->add_option("--seed", options->session.seed,
                   "Seed of the game's random numbers: the same match for the same seed (default: one from the system)");
  play->add_option("--bot-skill", options->session.botSkill,
                   "easy, normal or hard: how well the local match's bots play (stored; easy at first)")
      ->check(CLI::IsMember({"easy", "normal", "hard"}));
  play->add_option("--server", options->session.server, "Join a running `scramble server` at HOST:PORT, or a region's HOST:PORT,HOST:PORT,...");
  auto settingsPath = std::make_shared<std::string>();
  play->add_option("--settings", *settingsPath,
                   "Deployment settings file (JSON: room servers by region, account and leaderboard addresses, "
                   "HTTP time-outs and CA file); default: settings.json in the user's data folder, when it exists");
  play->add_flag("--autopilot", options->session.autopilot,
                 "A bot plays one match for you on a fixed simulated step, as fast as the window draws (the same match every time)");
  play->add_option("--matches", options->session.matches, "Matches the autopilot plays before the window closes")
      ->check(CLI::Range(1, 1000))->capture_default_str();
  play->add_flag("--watch-ad", options->session.watchSkinVideo,
                 "The autopilot watches a rewarded video for a new skin before its match (to see the shop at work)");
  play->add_option("--scene", options->session.startScene, "The scene to start in (to look at one screen)")->capture_default_str();
  AddWindowOptions(*play, options->window);
  play->add_flag("--quit-after-results", options->window.quitAfterResults, "Close once the first results scene has been shown");
  play->add_flag("--log", options->session.echoLog, "Print the game's log lines");
  play->callback([options, settingsPath] {
    // An empty name means the option was left out, so there is nothing to check.
    if (!options->session.name.empty()) {
      if (const std::string_view why = nickname::Problem(options->session.name); !why.empty()) {
        throw CLI::ValidationError("--name", "not a nickname of 3 to 12 characters (" + std::string(why) + ")");
      }
    }
    // The autopilot plays the same match every time: no stored settings of the person.
    if (!options->session.autopilot) options->session.prefsPath = UserPrefsPath();
    std::string path = *settingsPath;
    // A path given by hand is used as it is, so a missing file is reported by the loading below.
    // The default file is optional and is taken only if it exists; the autopilot skips it, since a
    // person's settings could change its match.
    if (path.empty() && !options->session.autopilot) {
      const std::string fallback = UserSettingsPath();
      std::error_code ec;
      if (!fallback.empty() && std::filesystem::exists(fallback, ec)) path = fallback;
    }
    if (!path.empty()) {
      std::string error;
      auto deployment = LoadDeployment(path, error);
      // Stops the start on a bad settings file instead of running with the defaults. The message
      // names --settings even when the file was the one from the data folder.
      if (!deployment) throw CLI::ValidationError("--settings", error);
      options->session.deployment = std::move(*deployment);
    }
    const int code = RunClient(*options);
    // Carries the client's exit code out through the parse; a plain return from the callback would
    // count as success.
    if (code != 0) throw CLI::RuntimeError(code);
  });
}

}  // namespace scramble::client
