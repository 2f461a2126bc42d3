// One peer's frame on an obstacle course with 30 avatars: 30 bot peers meet, the match starts
// on the course, and once every avatar runs, peer 0's frames are timed on their own (the other
// 29 peers and the network step beside it, untimed).

#include "avatar/PlayerInput.h"
#include "avatar/PlayerNetManager.h"
#include "bots/BotPlayer.h"
#include "match/LobbyNetworkingManager.h"
#include "sim/GameSim.h"
#include "sim/SimOptions.h"

#include <benchmark/benchmark.h>

#include <chrono>

namespace scramble::sim {
namespace {

class CoursePreset : public Component {
 public:
  ByteArray maps;
  void Update() override {
    if (auto* lobby = FindObjectOfType<LobbyNetworkingManager>(); lobby && lobby->presetModes != maps) {
      lobby->presetModes = maps;
    }
  }
};

void BM_CourseFrameOfOnePeer(benchmark::State& state, const char* course) {
  std::string error;
  const auto maps = ResolveMaps({course, "Rush Road", "Zigzag Climb", "Island Hop", "Staircase Sprint"}, error);
  if (!maps) {
    state.SkipWithError(error.c_str());
    return;
  }
  GameSimSettings settings;
  settings.peers = 30;
  settings.seed = 1;
  settings.startScene = "Splash";
  GameSim sim(settings);
  for (int i = 0; i < sim.peerCount(); ++i) {
    sim.In(i, [&] {
      Object& root = Object::Create("BenchPeer");
      KeepAcrossLoads(&root);
      auto& bot = root.AddComponent<bots::BotPlayer>();
      bot.nickname = "Bot" + std::to_string(i);
      bot.findMatchDelay = i == 0 ? 0.5f : 1.5f + 0.1f * static_cast<float>(i);
      root.AddComponent<CoursePreset>().maps = ByteArray(maps->begin(), maps->end());
    });
  }
  // Until peer 0's avatar runs among all 30.
  const bool running = sim.RunUntil(
      [&] {
        return sim.In(0, [] {
          const auto avatars = FindObjectsOfType<PlayerNetManager>();
          const auto* input = FindObjectOfType<PlayerInput>();
          return avatars.size() == 30 && input && input->useInput;
        });
      },
      120);
  if (!running) {
    state.SkipWithError("the round did not start");
    return;
  }
  World& peer = sim.peer(0);
  sim.driver().Remove(peer);
  const float dt = sim.driver().frameTime();
  for (auto _ : state) {
    sim.Frame();
    const auto start = std::chrono::steady_clock::now();
    {
      World::Scope scope(peer);
      peer.Step(dt);
    }
    state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
  }
  sim.driver().Add(peer);
}
BENCHMARK_CAPTURE(BM_CourseFrameOfOnePeer, BumperBash, "Bumper Bash")
    ->UseManualTime()->Iterations(1500)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_CourseFrameOfOnePeer, SpinCycle, "Spin Cycle")
    ->UseManualTime()->Iterations(1500)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace scramble::sim

BENCHMARK_MAIN();
