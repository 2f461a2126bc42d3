// Simulation speed of a whole bot match (seed 1, the maps that seed draws): simulated seconds per
// CPU second and per wall second, for 8 and 30 players, on 1, 2, 4 and 8 threads and on as many
// threads as the process may run on (its CPU affinity: pin it with taskset).
//
// Counters:
//   simulated_s       simulated seconds of the match
//   sim_s_per_cpu_s   simulated seconds per CPU second of the whole process (every thread's CPU
//                     time summed): on one thread, the one-core figure
//   sim_s_per_wall_s  simulated seconds per wall second
//   cpu_per_wall      CPU seconds per wall second: how many cores were kept busy
//   per_core_vs_one   sim_s_per_wall_s / (threads x the one-thread run's sim_s_per_wall_s):
//                     1 is perfect scaling; only when the one-thread run of the same players ran
//                     first, as it does unless a filter leaves it out
// Runs with more threads than the process has cores are not registered: pinned to four cores,
// `taskset -c 0-3 build/bench/bench_match` runs 1, 2 and 4 threads.

#include "sim/MatchRunner.h"

#include <benchmark/benchmark.h>

#include <sched.h>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <map>
#include <set>

namespace scramble::sim {
namespace {

double ProcessCpuSeconds() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

double WallSeconds() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

/// The cores this process may run on.
int AvailableCores() {
  cpu_set_t set;
  CPU_ZERO(&set);
  if (sched_getaffinity(0, sizeof(set), &set) != 0) return 1;
  return std::max(1, CPU_COUNT(&set));
}

/// The one-thread run's wall figure per player count, for the scaling counter.
std::map<int, double>& OneThreadRate() {
  static std::map<int, double> rates;
  return rates;
}

void BM_WholeMatch(benchmark::State& state) {
  SimOptions options;
  options.players = static_cast<int>(state.range(0));
  options.threads = static_cast<int>(state.range(1));
  options.seed = 1;
  double simulated = 0, cpu = 0, wall = 0;
  for (auto _ : state) {
    const double cpuStart = ProcessCpuSeconds();
    const double wallStart = WallSeconds();
    MatchOutcome outcome = RunLocalMatch(options, {});
    wall += WallSeconds() - wallStart;
    cpu += ProcessCpuSeconds() - cpuStart;
    simulated += outcome.report.simulatedSeconds;
    benchmark::DoNotOptimize(outcome);
  }
  const double perWall = wall > 0 ? simulated / wall : 0;
  state.counters["simulated_s"] = simulated / static_cast<double>(state.iterations());
  state.counters["sim_s_per_cpu_s"] = cpu > 0 ? simulated / cpu : 0;
  state.counters["sim_s_per_wall_s"] = perWall;
  state.counters["cpu_per_wall"] = wall > 0 ? cpu / wall : 0;
  if (options.threads == 1) OneThreadRate()[options.players] = perWall;
  auto one = OneThreadRate().find(options.players);
  if (one != OneThreadRate().end() && one->second > 0) {
    state.counters["per_core_vs_one"] = perWall / (one->second * options.threads);
  }
}

void Register() {
  const int cores = AvailableCores();
  std::set<int> threads{1, 2, 4, 8, cores};
  for (int players : {8, 30}) {
    for (int t : threads) {
      if (t > cores) continue;
      benchmark::RegisterBenchmark("BM_WholeMatch", BM_WholeMatch)
          ->Args({players, t})
          ->ArgNames({"players", "threads"})
          ->Iterations(1)
          ->UseRealTime()
          ->MeasureProcessCPUTime()
          ->Unit(benchmark::kSecond);
    }
  }
}

}  // namespace
}  // namespace scramble::sim

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  scramble::sim::Register();
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
