// `scramble`: the command line of the game. Each sub-command lives in its own file and adds
// itself here.

#include "apps/BalanceCommand.h"
#include "apps/BotCommand.h"
#include "apps/PlayForward.h"
#include "apps/SimCommand.h"
#include "backend/BackendCommand.h"
#include "net/server/ServerCommand.h"

#include <CLI/CLI.hpp>

#include <cstdio>

int main(int argc, char** argv) {
  CLI::App app{"Scramble: an online elimination party game for up to 30 players"};
  app.set_version_flag("--version", std::string("scramble ") + SCRAMBLE_VERSION);
  app.require_subcommand(0, 1);

  // Sub-commands register here.
  scramble::apps::AddSimCommand(app);
  scramble::apps::AddBalanceCommand(app);
  scramble::net::AddServerCommand(app);
  scramble::backend::AddBackendCommand(app);
  scramble::apps::AddBotCommand(app);
  scramble::apps::AddPlayForwardCommand(app);

  CLI11_PARSE(app, argc, argv);
  if (app.get_subcommands().empty()) {
    std::printf("%s", app.help().c_str());
  }
  return 0;
}
