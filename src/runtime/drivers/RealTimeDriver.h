#pragma once
/// Steps worlds by the wall clock: the driver of the windowed client, of networked bot peers
/// and of the server's own loop. The only engine code that reads the wall clock.

#include "platform/engine.h"

#include <chrono>
#include <functional>
#include <vector>

namespace scramble {

class RealTimeDriver {
 public:
  /// `targetFrameRate` frames per second at most; frames are slept to that pace.
  explicit RealTimeDriver(int targetFrameRate = 60);

  void Add(World& world) { worlds_.push_back(&world); }
  void Remove(World& world) { std::erase(worlds_, &world); }
  /// Runs before every frame with the wall-clock seconds since the driver started.
  void AddBeforeFrame(std::function<void(double time)> hook) { beforeFrame_.push_back(std::move(hook)); }

  /// One frame: steps every world by the real time since the previous frame.
  void StepFrame();
  /// Frames until `done()` holds, a world asks to quit, or `maxSeconds` of real time pass.
  /// Returns whether `done()` held.
  bool RunUntil(const std::function<bool()>& done, double maxSeconds);

  double elapsed() const;

 private:
  using Clock = std::chrono::steady_clock;
  std::chrono::nanoseconds frameBudget_;
  Clock::time_point start_;
  Clock::time_point last_;
  std::vector<World*> worlds_;
  std::vector<std::function<void(double)>> beforeFrame_;
};

}  // namespace scramble
