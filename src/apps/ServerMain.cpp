// `scramble-server`: one region's room server on its own, built from the engine-free room
// service libraries (no engine, no game). It takes the options of `scramble server`:
//
//   scramble-server --port 5055 [--region us] [--settings deploy.json] [--stats-every 30]

#include "net/server/ServerCommand.h"

#include <CLI/CLI.hpp>

#include <string>
#include <string_view>
#include <vector>

int main(int argc, char** argv) {
  CLI::App app{"Scramble's room server: one region's rooms on ENet (UDP)"};
  app.set_version_flag("--version", std::string("scramble-server ") + SCRAMBLE_VERSION);
  scramble::net::AddServerCommand(app);
  // The server command is a sub-command of `scramble`; here it is the whole program, so its
  // name goes in front of whatever was given.
  std::vector<const char*> args{argv[0]};
  bool version = argc == 2 && std::string_view(argv[1]) == "--version";
  if (!version) args.push_back("server");
  for (int i = 1; i < argc; ++i) args.push_back(argv[i]);
  CLI11_PARSE(app, static_cast<int>(args.size()), const_cast<char**>(args.data()));
  return 0;
}
