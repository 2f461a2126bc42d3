// One peer's frame cost on the maps with floors, doors and fruit of their own: 30 bot peers
// play the map in round 1 (the run stops a little after the round's end could come), and the
// CPU time is divided over every peer's frames of the run.

#include "sim/MatchRunner.h"

#include <benchmark/benchmark.h>

#include <ctime>

namespace scramble::sim {
namespace {

double CpuSeconds() { return static_cast<double>(std::clock()) / CLOCKS_PER_SEC; }

constexpr float kFrame = 0.02f;

void BM_RoundMapFrame(benchmark::State& state) {
  SimOptions options;
  options.players = 30;
  options.seed = 1;
  options.maps = {static_cast<std::uint8_t>(state.range(0)), 0, 1, 2, 3};
  // The map loads 14 s in and the players get control 16 s after that: 30 s of play.
  options.timeLimit = 60;
  double cpu = 0, simulated = 0;
  for (auto _ : state) {
    const double start = CpuSeconds();
    MatchOutcome outcome = RunLocalMatch(options, {});
    cpu += CpuSeconds() - start;
    simulated += outcome.report.simulatedSeconds > 0 ? outcome.report.simulatedSeconds : options.timeLimit;
    benchmark::DoNotOptimize(outcome);
  }
  const double peerFrames = simulated / kFrame * options.players;
  state.counters["peer_frame_us"] = peerFrames > 0 ? cpu / peerFrames * 1e6 : 0;
  state.counters["sim_s_per_cpu_s"] = cpu > 0 ? simulated / cpu : 0;
}
// 6 Hex Drop, 7 Hex Rebound, 8 Tile Trail, 9 Door Dash, 10 Fruit Frenzy.
BENCHMARK(BM_RoundMapFrame)->DenseRange(6, 10)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace
}  // namespace scramble::sim

BENCHMARK_MAIN();
