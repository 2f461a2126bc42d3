// `scramble balance`: many whole matches, one per seed, and what the maps made of them.

#include "apps/BalanceCommand.h"

#include "sim/Balance.h"

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <memory>
#include <thread>

namespace scramble::apps {

namespace {

// Targets of the command's options. seeds and maps stay text until RunBalanceCommand parses them,
// so a bad list ends in a message and code 2; the other match settings go straight into
// options.match.
struct BalanceArgs {
  sim::BalanceOptions options;
  std::string seeds = "1-20";
  std::string maps;
  std::string jsonPath = "balance.json";
  std::string htmlPath = "balance.html";
  bool quiet = false;
};

/// "[#########-----------]  45/200 matches, 0 failed, 2m10s left", redrawn in place.
class ProgressBar {
 public:
  explicit ProgressBar(bool shown) : shown_(shown), start_(std::chrono::steady_clock::now()) {}
  void Show(int done, int total, int failed) {
    if (!shown_) return;
    constexpr int kWidth = 30;
    // Integer division rounds down: 45 of 200 gives 45 * 30 / 200 = 6 marks, and the last mark
    // appears at done == total. A total of zero shows a full bar instead of dividing by zero.
    const int filled = total > 0 ? done * kWidth / total : kWidth;
    std::string bar(static_cast<std::size_t>(filled), '#');
    bar.resize(kWidth, '-');
    const double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count();
    char left[32] = "";
    if (done > 0 && done < total) {
      // Average time per finished match times the matches to go: 45 of 200 done after 90 s gives 2
      // s * 155 = 310 s, shown as 5m10s. Before the first match ends there is no average, hence
      // the test on done.
      const int seconds = static_cast<int>(elapsed / done * (total - done));
      std::snprintf(left, sizeof left, ", %dm%02ds left", seconds / 60, seconds % 60);
    }
    std::fprintf(stderr, "\r[%s] %4d/%d matches, %d failed%s   ", bar.c_str(), done, total, failed, left);
    if (done == total) std::fprintf(stderr, "\n");
    std::fflush(stderr);
  }

 private:
  bool shown_;
  std::chrono::steady_clock::time_point start_;
};

// An empty path counts as success, which is how --json "" and --html "" switch a report off.
bool WriteFile(const std::string& path, const std::string& text) {
  if (path.empty()) return true;
  std::ofstream file(path);
  file << text;
  // Closing flushes what is still buffered, so the one test below covers a failed open, a failed
  // write and a failed flush.
  file.close();
  if (!file) {
    std::fprintf(stderr, "scramble balance: cannot write %s\n", path.c_str());
    return false;
  }
  return true;
}

int RunBalanceCommand(BalanceArgs& args) {
  std::string error;
  auto seeds = sim::ParseSeeds(args.seeds, error);
  if (!seeds) {
    std::fprintf(stderr, "scramble balance: %s\n", error.c_str());
    return 2;
  }
  args.options.seeds = *seeds;
  sim::SimOptions& o = args.options.match;
  if (!args.maps.empty()) {
    auto maps = sim::ResolveMaps(sim::SplitList(args.maps), error);
    if (!maps) {
      std::fprintf(stderr, "scramble balance: %s\n", error.c_str());
      return 2;
    }
    o.maps = *maps;
  }
  if (std::string problem = sim::Validate(o); !problem.empty()) {
    std::fprintf(stderr, "scramble balance: %s\n", problem.c_str());
    return 2;
  }
  // hardware_concurrency may return 0 when the count is unknown; max keeps at least one thread.
  if (args.options.threads <= 0) {
    args.options.threads = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
  }
  // Without a terminal on standard error the carriage returns would pile up in a log, so the bar
  // stays hidden.
  ProgressBar bar(!args.quiet && isatty(STDERR_FILENO));
  const sim::BalanceReport report =
      sim::RunBalance(args.options, [&](int done, int total, int failed) { bar.Show(done, total, failed); });
  std::printf("%s", sim::FormatBalance(report).c_str());
  // The table is already printed by now, so an unwritable path does not lose it. A failed write
  // returns 2 even if matches failed too.
  if (!WriteFile(args.jsonPath, sim::BalanceJson(report).dump(1) + "\n")) return 2;
  if (!WriteFile(args.htmlPath, sim::BalanceHtml(report))) return 2;
  return report.failures.empty() ? 0 : 1;
}

}  // namespace

// The callback runs during parsing, after this function has returned, so it shares ownership of
// args; the options hold references into the same object.
void AddBalanceCommand(CLI::App& app) {
  auto args = std::make_shared<BalanceArgs>();
  CLI::App* cmd = app.add_subcommand("balance", "Play a match per seed and report per map how the rounds went");
  sim::SimOptions& o = args->options.match;
  cmd->add_option("--seeds", args->seeds, "Seeds, one match each: \"1-200\", \"1-5,9\"")->capture_default_str();
  cmd->add_option("--players", o.players, "Bot peers per match, 1 to 30")->capture_default_str();
  cmd->add_option("--maps", args->maps, "A,B,C,D,E: the maps of rounds 1 to 5 (default: every room draws its own)");
  cmd->add_option("--latency", o.latencyMs, "One-way network latency, ms")->capture_default_str();
  cmd->add_option("--jitter", o.jitterMs, "Latency jitter, ms")->capture_default_str();
  cmd->add_option("--loss", o.loss, "Datagram loss, 0 to 1")->capture_default_str();
  cmd->add_option("--threads", args->options.threads, "Matches played at once (default: every core)")
      ->check(CLI::Range(1, 256));
  cmd->add_option("--json", args->jsonPath, "Where to write the report as JSON (\"\": nowhere)")->capture_default_str();
  cmd->add_option("--html", args->htmlPath, "Where to write the page of histograms (\"\": nowhere)")->capture_default_str();
  cmd->add_option("--time-limit", o.timeLimit, "Simulated seconds after which a match counts as stalled")
      ->capture_default_str();
  cmd->add_flag("--quiet", args->quiet, "No progress bar");
  cmd->callback([args] {
    int code = RunBalanceCommand(*args);
    if (code != 0) throw CLI::RuntimeError(code);
  });
}

}  // namespace scramble::apps
