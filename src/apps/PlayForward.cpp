/*
 * Hands the play and watch subcommands over to the scramble-play executable. The parser here
 * leaves the words after the command unread; the callback passes them to RunPlay, which finds the
 * executable and replaces this process with it. Control comes back only when that fails, and the
 * process then exits with 1.
 */
#include "apps/PlayForward.h"

#include <CLI/CLI.hpp>

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

namespace scramble::apps {

namespace {

/// The windowed game's executable: the file "scramble-play" in this program's own folder.
std::string PlayExecutable() {
  std::error_code ec;
  const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", ec);
  // execv does not search PATH, so this bare name is looked up in the current directory.
  if (ec) return "scramble-play";
  return (self.parent_path() / "scramble-play").string();
}

/// Runs "scramble-play COMMAND ARGS" in place of this process.
[[noreturn]] void RunPlay(const std::string& command, const std::vector<std::string>& args) {
  const std::string path = PlayExecutable();
  std::vector<char*> argv;
  std::string name = "scramble-play";
  argv.push_back(name.data());
  std::vector<std::string> copies{command};
  copies.insert(copies.end(), args.begin(), args.end());
  // Pointers are taken only once copies is complete, since growing the vector could move the
  // strings. `scramble play --bots 3` becomes scramble-play, play, --bots, 3.
  for (std::string& a : copies) argv.push_back(a.data());
  argv.push_back(nullptr);
  // Replacing the process discards unwritten stdio buffers.
  std::fflush(stdout);
  ::execv(path.c_str(), argv.data());
  // Saved first because the calls below may change errno.
  const int error = errno;
  std::fprintf(stderr,
               "scramble %s: cannot run %s (%s). The windowed client is built only where GLFW, Dear "
               "ImGui, SDL2 and OpenGL are installed (scripts/setup.sh installs them).\n",
               command.c_str(), path.c_str(), std::strerror(error));
  std::exit(1);
}

}  // namespace

void AddPlayForwardCommand(CLI::App& app) {
  CLI::App* play = app.add_subcommand("play", "Play in a window (scramble-play): a local match against bots, "
                                              "or on a running server; `scramble play --help` for its options");
  // Everything after "play", --help included, is the windowed game's to read.
  play->prefix_command();
  // With no name given this removes the built-in help flag, so --help stays among the remaining
  // words.
  play->set_help_flag();
  play->callback([play] { RunPlay("play", play->remaining()); });

  CLI::App* watch = app.add_subcommand("watch", "Watch in a window (scramble-play) the match `scramble sim` plays for the same "
                                                "settings, from any peer's view; `scramble watch --help` for its options");
  watch->prefix_command();
  watch->set_help_flag();
  watch->callback([watch] { RunPlay("watch", watch->remaining()); });
}

}  // namespace scramble::apps
