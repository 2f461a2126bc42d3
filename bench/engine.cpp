// The engine's per-frame costs: Update dispatch, routine resumption and due scheduled calls.

#include "platform/engine.h"

#include <benchmark/benchmark.h>

namespace scramble {
namespace {

class Counter : public Component {
 public:
  void Update() override { ++ticks; }
  std::uint64_t ticks = 0;
};

// ns per Update dispatch: one frame of 10,000 live components, divided by the count.
void BM_UpdateDispatch(benchmark::State& state) {
  World world;
  World::Scope scope(world);
  const int n = static_cast<int>(state.range(0));
  for (int i = 0; i < n; ++i) Object::Create("c").AddComponent<Counter>();
  world.SetFixedDeltaTime(1000);  // keep fixed steps out of the measurement
  world.Step(0.001f);
  for (auto _ : state) world.Step(0.001f);
  state.SetItemsProcessed(state.iterations() * n);
  state.counters["ns_per_update"] =
      benchmark::Counter(static_cast<double>(state.iterations() * n), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_UpdateDispatch)->Arg(10000)->Unit(benchmark::kMicrosecond);

class Waiter : public Component {
 public:
  void Start() override { StartCoroutine(Loop()); }
  Routine Loop() {
    for (;;) {
      co_await NextFrame();
      ++resumes;
    }
  }
  std::uint64_t resumes = 0;
};

// ns per routine resume: 10,000 routines waiting for the next frame, one frame per iteration.
void BM_RoutineResume(benchmark::State& state) {
  World world;
  World::Scope scope(world);
  const int n = static_cast<int>(state.range(0));
  for (int i = 0; i < n; ++i) {
    Object& o = Object::Create("w");
    o.AddComponent<Waiter>().SetEnabled(true);
  }
  world.SetFixedDeltaTime(1000);
  world.Step(0.001f);
  for (auto _ : state) world.Step(0.001f);
  state.SetItemsProcessed(state.iterations() * n);
  state.counters["ns_per_resume"] =
      benchmark::Counter(static_cast<double>(state.iterations() * n), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_RoutineResume)->Arg(10000)->Unit(benchmark::kMicrosecond);

class Ticker : public Component {
 public:
  void Start() override { InvokeRepeating("Tick", 0.001f, 0.001f); }
  void Tick() { ++ticks; }
  const MethodTable* Methods() const override {
    static const MethodTable table = MethodTable::Of<Ticker>().Invokable("Tick", &Ticker::Tick);
    return &table;
  }
  std::uint64_t ticks = 0;
};

// ns per due scheduled call: 10,000 repeating calls that all fall due every frame.
void BM_DueScheduledCall(benchmark::State& state) {
  World world;
  World::Scope scope(world);
  const int n = static_cast<int>(state.range(0));
  for (int i = 0; i < n; ++i) Object::Create("t").AddComponent<Ticker>();
  world.SetFixedDeltaTime(1000);
  world.Step(0.001f);
  for (auto _ : state) world.Step(0.001f);
  state.SetItemsProcessed(state.iterations() * n);
  state.counters["ns_per_call"] =
      benchmark::Counter(static_cast<double>(state.iterations() * n), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_DueScheduledCall)->Arg(10000)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace scramble

BENCHMARK_MAIN();
