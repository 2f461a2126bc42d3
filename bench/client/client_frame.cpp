// The windowed client's CPU cost per frame in a round with 30 avatars: the game frame (one
// lockstep frame of every peer's world, as local play runs them, or of the player's world
// alone) and the draw preparation on the CPU (finding and placing every renderer, posing the
// skins, laying out and painting the interface into ImGui's lists). What OpenGL then costs
// depends on the driver: `scramble play --stats` measures whole frames.
#include "bots/BotPlayer.h"
#include "client/DrawList.h"
#include "client/GameSession.h"
#include "client/UiPainter.h"
#include "platform/movement.h"

#include <benchmark/benchmark.h>
#include <imgui.h>

#include <memory>

namespace scramble::client {
namespace {

/// A local match of 30 peers, run to the middle of its first round.
std::unique_ptr<GameSession> RoundOf30() {
  SessionOptions options;
  options.autopilot = true;
  options.bots = 29;
  options.seed = 1;
  std::string error;
  auto session = std::make_unique<GameSession>(options, error);
  double roundSince = -1;
  for (int frame = 0; frame < 50 * 120; ++frame) {
    session->Advance(0);
    if (session->scene() != "Game") continue;
    World::Scope scope(session->player());
    if (!FindObjectOfType<WalkerController>()) continue;
    if (roundSince < 0) roundSince = session->time();
    if (session->time() - roundSince > 12) break;  // past the countdown, everyone running
  }
  return session;
}

struct Interface {
  Interface() {
    ImGui::CreateContext();
    ImGuiIO& io = ImGui::GetIO();
    io.IniFilename = nullptr;
    io.DisplaySize = ImVec2(1280, 720);
    io.DeltaTime = 1.0f / 60;
    painter = std::make_unique<UiPainter>();
    unsigned char* pixels = nullptr;
    int w = 0, h = 0;
    io.Fonts->GetTexDataAsRGBA32(&pixels, &w, &h);
  }
  ~Interface() {
    painter.reset();
    ImGui::DestroyContext();
  }
  void Paint(DrawList& list) {
    FrameRecord record;
    WorldView view;
    view.project = [](const Vector3& p) { return std::optional<Vector2>(Vector2(640 + p.x, 360 - p.y)); };
    ImGui::NewFrame();
    painter->Draw(1280, 720, PointerState{}, view, record);
    ImGui::Render();
    benchmark::DoNotOptimize(list.items().data());
    benchmark::DoNotOptimize(record.texts.data());
  }
  std::unique_ptr<UiPainter> painter;
};

void BM_GameFrameEveryPeer(benchmark::State& state) {
  auto session = RoundOf30();
  for (auto _ : state) session->Advance(0);
  state.counters["avatars"] = 30;
}
BENCHMARK(BM_GameFrameEveryPeer)->Iterations(500)->Unit(benchmark::kMillisecond);

void BM_GameFramePlayerWorld(benchmark::State& state) {
  auto session = RoundOf30();
  World& player = session->player();
  for (auto _ : state) player.Step(GameSession::kAutopilotFrame);
}
BENCHMARK(BM_GameFramePlayerWorld)->Iterations(300)->Unit(benchmark::kMillisecond);

void BM_DrawPreparation(benchmark::State& state) {
  auto session = RoundOf30();
  Interface ui;
  DrawList list;
  World::Scope scope(session->player());
  for (auto _ : state) {
    list.Collect();
    ui.Paint(list);
  }
  state.counters["renderers"] = static_cast<double>(list.items().size());
}
BENCHMARK(BM_DrawPreparation)->Iterations(500)->Unit(benchmark::kMillisecond);

void BM_ClientFrameLocalPlay(benchmark::State& state) {
  auto session = RoundOf30();
  Interface ui;
  DrawList list;
  for (auto _ : state) {
    session->Advance(0);
    World::Scope scope(session->player());
    list.Collect();
    ui.Paint(list);
  }
}
BENCHMARK(BM_ClientFrameLocalPlay)->Iterations(500)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace scramble::client

BENCHMARK_MAIN();
