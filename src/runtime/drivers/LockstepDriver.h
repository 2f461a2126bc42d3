#pragma once
/// Steps many worlds with one simulated frame time, in a fixed order, so that a run is the same
/// for the same seeds on every machine. Shared simulations (an in-process network) advance in
/// the driver's `beforeFrame` hooks, at the simulated time of the frame about to run.

#include "platform/engine.h"

#include <functional>
#include <vector>

namespace scramble {

class LockstepDriver {
 public:
  explicit LockstepDriver(float frameTime = 1.0f / 60.0f) : frameTime_(frameTime) {}

  /// Adds a world; worlds step in the order they were added. The world must outlive the driver
  /// or be removed first.
  void Add(World& world) { worlds_.push_back(&world); }
  void Remove(World& world) { std::erase(worlds_, &world); }
  const std::vector<World*>& worlds() const { return worlds_; }

  /// Runs before every frame with the simulated time the frame will end at.
  void AddBeforeFrame(std::function<void(double time)> hook) { beforeFrame_.push_back(std::move(hook)); }

  /// One frame of every world.
  void StepFrame();
  /// Frames until `seconds` of simulated time have passed.
  void RunFor(double seconds);
  /// Frames until `done()` holds or `maxSeconds` of simulated time pass; whether it held.
  bool RunUntil(const std::function<bool()>& done, double maxSeconds);

  double time() const { return time_; }
  long frames() const { return frames_; }
  float frameTime() const { return frameTime_; }

 private:
  float frameTime_;
  double time_ = 0;
  long frames_ = 0;
  std::vector<World*> worlds_;
  std::vector<std::function<void(double)>> beforeFrame_;
};

}  // namespace scramble
