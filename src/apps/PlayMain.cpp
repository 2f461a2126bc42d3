// `scramble-play`: the windowed game, an executable of its own (the only one that links GLFW,
// OpenGL, Dear ImGui and SDL2). `scramble-play ARGS` is `scramble play ARGS`, which runs it;
// `scramble-play watch ARGS` is `scramble watch ARGS`.

#include "client/PlayCommand.h"

#include <CLI/CLI.hpp>

#include <cstring>
#include <vector>

int main(int argc, char** argv) {
  CLI::App app{"Scramble in a window: an online elimination party game for up to 30 players"};
  app.set_version_flag("--version", std::string("scramble-play ") + SCRAMBLE_VERSION);
  scramble::client::AddPlayCommand(app);
  scramble::client::AddWatchCommand(app);
  app.require_subcommand(1, 1);
  // Playing needs no command name: "scramble-play --bots 3" reads as "play --bots 3".
  std::vector<char*> args(argv, argv + argc);
  static char play[] = "play";
  if (argc < 2 || (std::strcmp(argv[1], "play") != 0 && std::strcmp(argv[1], "watch") != 0)) args.insert(args.begin() + 1, play);
  CLI11_PARSE(app, static_cast<int>(args.size()), args.data());
  return 0;
}
