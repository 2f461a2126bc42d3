// `scramble sim`: a whole match of bot peers, with a report at the end.

#include "apps/SimCommand.h"

#include "sim/MatchRunner.h"
#include "sim/ReportSection.h"
#include "runtime/physics/PhysicsOverrides.h"

#include <CLI/CLI.hpp>

#include <cstdio>
#include <fstream>
#include <memory>

namespace scramble::apps {

namespace {

// The fault, map, nickname and Bullet options arrive as text here; RunSim turns them into settings
// once parsing has filled them in. Most others are bound straight to options.
struct SimArgs {
  sim::SimOptions options;
  std::vector<std::string> leaves;
  std::vector<std::string> disconnects;
  std::vector<std::string> drops;
  std::string maps;
  std::string nicknames;
  std::string plainBullet;
  bool quiet = false;
};

/// "broadphase", "step" or "broadphase,step": which of our replacements of Bullet's internals
/// the peers' worlds go without.
bool ApplyPlainBullet(const std::string& list, std::string& error) {
  // Collected locally and applied only after the whole list is read, so a bad name changes
  // nothing. "step" alone clears stepWorld and leaves broadphase at its default.
  PhysicsOverrides overrides;
  for (const std::string& part : sim::SplitList(list)) {
    if (part == "broadphase") {
      overrides.broadphase = false;
    } else if (part == "step") {
      overrides.stepWorld = false;
    } else {
      error = "--plain-bullet takes broadphase, step or both, separated by a comma (not \"" + part + "\")";
      return false;
    }
  }
  SetPhysicsOverrides(overrides);
  return true;
}

// Returns the exit code: 0 for a match that passed, 1 when peers disagree or a rule broke, 2 for
// bad arguments or an unwritable JSON file, 3 for a stalled match.
int RunSim(SimArgs& args) {
  sim::SimOptions& o = args.options;
  // One loop reads the three repeatable options, with the kind telling ParseFault which it is.
  // Faults are appended in the order leave, disconnect, drop, not by time.
  for (auto [list, kind] : {std::pair{&args.leaves, sim::Fault::Kind::Leave},
                            std::pair{&args.disconnects, sim::Fault::Kind::Disconnect},
                            std::pair{&args.drops, sim::Fault::Kind::Drop}}) {
    for (const std::string& text : *list) {
      std::string error;
      // Read here rather than while parsing because it needs the final player count: --leave may
      // stand before --players on the command line.
      auto fault = sim::ParseFault(text, kind, o.players, error);
      if (!fault) {
        std::fprintf(stderr, "scramble sim: %s\n", error.c_str());
        return 2;
      }
      o.faults.push_back(*fault);
    }
  }
  if (!args.nicknames.empty()) o.nicknames = sim::SplitList(args.nicknames);
  if (!args.maps.empty()) {
    std::string error;
    auto maps = sim::ResolveMaps(sim::SplitList(args.maps), error);
    if (!maps) {
      std::fprintf(stderr, "scramble sim: %s\n", error.c_str());
      return 2;
    }
    o.maps = *maps;
  }
  // Without the option the && stops early and the overrides are not touched.
  if (std::string error; !args.plainBullet.empty() && !ApplyPlainBullet(args.plainBullet, error)) {
    std::fprintf(stderr, "scramble sim: %s\n", error.c_str());
    return 2;
  }
  // Comes after the faults, nicknames and maps are filled in, so that Validate sees the options
  // the match will run with.
  if (std::string problem = sim::Validate(o); !problem.empty()) {
    std::fprintf(stderr, "scramble sim: %s\n", problem.c_str());
    return 2;
  }
  // --quiet silences these lines alone; the report below is still printed. The flush shows
  // progress at once when stdout is a pipe.
  auto print = [&](const std::string& line) {
    if (!args.quiet) std::printf("%s\n", line.c_str()), std::fflush(stdout);
  };
  sim::MatchOutcome outcome = o.server.empty() ? sim::RunLocalMatch(o, print) : sim::RunNetworkMatch(o, print);
  // Printed before the outcome is judged, so a stalled or broken match still leaves its report.
  std::printf("\n%s", sim::FormatReport(outcome.report).c_str());
  std::printf("%s", sim::FormatSections(outcome.report, sim::MakeReportSections()).c_str());
  // The section is optional: a report without it prints nothing here. Its elements must be
  // strings, as get<std::string> throws on any other type.
  if (auto drops = outcome.report.sections.find("drops"); drops != outcome.report.sections.end()) {
    for (const auto& line : *drops) std::printf("Dropped link: %s\n", line.get<std::string>().c_str());
  }
  if (!o.jsonPath.empty()) {
    std::ofstream file(o.jsonPath);
    // By default dump throws on text that is not valid UTF-8; replace writes U+FFFD for the bad
    // bytes, so the report still gets out.
    file << sim::ToJson(outcome.report).dump(2, ' ', false, nlohmann::json::error_handler_t::replace) << "\n";
    if (!file) {
      std::fprintf(stderr, "scramble sim: cannot write %s\n", o.jsonPath.c_str());
      return 2;
    }
  }
  // The first verdict set decides the code and the message: a match that both stalled and had
  // peers disagree exits with 3 and reports only the stall.
  if (outcome.stalled) {
    std::fprintf(stderr, "scramble sim: %s\n", outcome.stalled->c_str());
    return 3;
  }
  if (outcome.disagreement) {
    std::fprintf(stderr, "scramble sim: peers disagree: %s\n", outcome.disagreement->c_str());
    return 1;
  }
  if (outcome.broken) {
    std::fprintf(stderr, "scramble sim: broken rule: %s\n", outcome.broken->c_str());
    return 1;
  }
  return 0;
}

}  // namespace

// args is shared with the callback, which runs when the command line is parsed, after this
// function has returned; o and the bound options refer into it.
void AddSimCommand(CLI::App& app) {
  auto args = std::make_shared<SimArgs>();
  CLI::App* sim = app.add_subcommand("sim", "Play a whole match of bot peers and report it");
  sim::SimOptions& o = args->options;
  sim->add_option("--players", o.players, "Bot peers, 1 to 30")->capture_default_str();
  sim->add_option("--seed", o.seed, "Seed of the run: the same seed plays the same match")->capture_default_str();
  sim->add_option("--latency", o.latencyMs, "One-way network latency, ms")->capture_default_str();
  sim->add_option("--jitter", o.jitterMs, "Latency jitter, ms")->capture_default_str();
  sim->add_option("--loss", o.loss, "Datagram loss, 0 to 1")->capture_default_str();
  sim->add_option("--leave", args->leaves, "PEER@SECONDS: that peer leaves the match then (repeatable)");
  sim->add_option("--disconnect", args->disconnects, "PEER@SECONDS: that peer loses its connection then (repeatable)");
  sim->add_option("--drop", args->drops,
                  "PEER@SECONDS+DURATION: that peer's link drops then and its device is offline for DURATION s; "
                  "it plays on and takes its place back (repeatable)");
  sim->add_option("--maps", args->maps, "A,B,C,D,E: the maps of rounds 1 to 5, by name or index (the last not \"Survival\")");
  sim->add_option("--nicknames", args->nicknames, "A,B,...: nicknames of peers 0, 1, ... (repeats allowed)");
  sim->add_option("--friends", o.friends,
                  "N: peers 0 to N-1 are friends who meet in a private room by its code (peer 0 makes it)");
  sim->add_option("--bot-skill", o.botSkill, "easy, normal or hard: how well the bots play")->capture_default_str();
  sim->add_option("--beginner", o.beginner, "PEER: that peer plays its rounds as a scripted beginner at the keyboard");
  sim->add_option("--json", o.jsonPath, "Also write the report as JSON to this file");
  sim->add_option("--backend", o.backend, "URL of a running `scramble backend`, or several instances' URLs separated by commas (default: an embedded one)");
  sim->add_option("--server", o.server, "HOST:PORT of a running `scramble server` to play through (real time), or a region's HOST:PORT,HOST:PORT,... (first connects spread over them)");
  sim->add_option("--time-limit", o.timeLimit, "Simulated seconds after which the match counts as stalled")->capture_default_str();
  sim->add_flag("--quiet", args->quiet, "No progress lines");
  sim->add_option("--plain-bullet", args->plainBullet,
                  "broadphase,step: the worlds use Bullet's own broadphase and/or world step instead of ours "
                  "(to measure what they are worth; the match differs in its last bits)");
  sim->add_option("--log-peer", o.logPeer, "Print this peer's developer log to standard error");
  // Here the parser checks the range itself, and only for a value that was given, so the default
  // need not lie in it.
  sim->add_option("--threads", o.threads,
                  "Threads stepping the peers (default: the cores it may run on, at most 8); the result is the same for any number")
      ->check(CLI::Range(1, 64));
  sim->callback([args] {
    int code = RunSim(*args);
    if (code != 0) throw CLI::RuntimeError(code);
  });
}

}  // namespace scramble::apps
