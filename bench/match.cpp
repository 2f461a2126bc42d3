// Simulation speed: simulated seconds of a whole bot match per second of CPU time.

#include "sim/MatchRunner.h"

#include <benchmark/benchmark.h>

#include <ctime>

namespace scramble::sim {
namespace {

double CpuSeconds() { return static_cast<double>(std::clock()) / CLOCKS_PER_SEC; }

void BM_WholeMatch(benchmark::State& state) {
  SimOptions options;
  options.players = static_cast<int>(state.range(0));
  options.seed = 1;
  double simulated = 0, cpu = 0;
  for (auto _ : state) {
    const double start = CpuSeconds();
    MatchOutcome outcome = RunLocalMatch(options, {});
    cpu += CpuSeconds() - start;
    simulated += outcome.report.simulatedSeconds;
    benchmark::DoNotOptimize(outcome);
  }
  state.counters["simulated_s"] = simulated / static_cast<double>(state.iterations());
  state.counters["sim_s_per_cpu_s"] = cpu > 0 ? simulated / cpu : 0;
}
BENCHMARK(BM_WholeMatch)->Arg(8)->Arg(30)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace
}  // namespace scramble::sim

BENCHMARK_MAIN();
