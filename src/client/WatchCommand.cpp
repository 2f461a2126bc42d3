// `scramble watch`: the simulated match of a seed in the window.
#include "client/ClientApp.h"
#include "client/PlayCommand.h"
#include "client/WatchSession.h"

#include <CLI/CLI.hpp>

#include <memory>

namespace scramble::client {

// Adds the `watch` subcommand, which plays a bot match in a window. Parsing writes the options
// straight into one shared `Args`; the callback then resolves the map names, validates the match
// settings, checks the peer against the player count and opens the window on a `WatchSession`. Bad
// values and a non-zero window result both leave the callback as CLI11 exceptions.
void AddWatchCommand(CLI::App& app) {
  struct Args {
    WatchOptions watch;
    WindowOptions window;
    std::string maps;
    int peer = 1;  // as the player list counts: 1 to --players
  };
  // Shared because the options keep references into it and the callback runs after this function
  // has returned: the callback's copy keeps it alive.
  auto args = std::make_shared<Args>();
  sim::SimOptions& m = args->watch.match;
  CLI::App* watch = app.add_subcommand(
      "watch", "Watch in a window the match `scramble sim` plays for the same settings, from any peer's view, with its report beside it");
  watch->add_option("--seed", m.seed, "Seed of the match: the same seed plays the same match")->capture_default_str();
  watch->add_option("--players", m.players, "Bot peers, 1 to 30")->capture_default_str();
  watch->add_option("--maps", args->maps, "A,B,C,D,E: the maps of rounds 1 to 5, by name or index (the last not \"Survival\")");
  watch->add_option("--latency", m.latencyMs, "One-way network latency, ms")->capture_default_str();
  watch->add_option("--jitter", m.jitterMs, "Latency jitter, ms")->capture_default_str();
  watch->add_option("--loss", m.loss, "Datagram loss, 0 to 1")->capture_default_str();
  watch->add_option("--bot-skill", m.botSkill, "easy, normal or hard: how well the bots play")
      ->check(CLI::IsMember({"easy", "normal", "hard"}))
      ->capture_default_str();
  watch->add_option("--threads", m.threads, "Threads stepping the peers (the match is the same for any number)")->check(CLI::Range(1, 64));
  watch->add_option("--speed", args->watch.speed, "Match seconds per real second (+ and - change it)")
      ->check(CLI::Range(WatchSession::kMinSpeed, WatchSession::kMaxSpeed))
      ->capture_default_str();
  watch->add_option("--peer", args->peer, "The peer seen first, 1 to --players")->capture_default_str();
  watch->add_option("--cycle", args->watch.cycle, "Seconds between switches to the next peer (0: the keys switch)")->capture_default_str();
  watch->add_flag("--quit-at-end", args->watch.quitAtEnd, "Close a few seconds after the match is over");
  AddWindowOptions(*watch, args->window);
  watch->callback([args] {
    // Without `--maps` the match keeps the maps its options start with.
    if (!args->maps.empty()) {
      std::string error;
      auto maps = sim::ResolveMaps(sim::SplitList(args->maps), error);
      if (!maps) throw CLI::ValidationError("--maps", error);
      args->watch.match.maps = *maps;
    }
    if (std::string problem = sim::Validate(args->watch.match); !problem.empty()) throw CLI::ValidationError(problem);
    // The upper bound is itself an option, so it can be checked only after parsing: with
    // `--players 4`, peer 5 is refused.
    if (args->peer < 1 || args->peer > args->watch.match.players) {
      throw CLI::ValidationError("--peer", "a peer from 1 to " + std::to_string(args->watch.match.players));
    }
    // The session counts peers from 0: `--peer 3` becomes index 2.
    args->watch.peer = args->peer - 1;
    const WatchOptions watch = args->watch;
    const int code = RunWindow(args->window, [&watch](std::string&) -> std::unique_ptr<WindowContent> {
      return std::make_unique<WatchSession>(watch);
    });
    // `RuntimeError` carries the window's code to CLI11 as the exit code.
    if (code != 0) throw CLI::RuntimeError(code);
  });
}

}  // namespace scramble::client
