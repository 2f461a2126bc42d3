#pragma once
/// Steps many worlds with one simulated frame time, in a fixed order, so that a run is the same
/// for the same seeds on every machine. Shared simulations (an in-process network) advance in
/// the driver's `beforeFrame` hooks, at the simulated time of the frame about to run, and take
/// what the worlds handed them in its `afterFrame` hooks.
///
/// With more than one thread the worlds of a frame step side by side: each world is stepped by
/// one thread with itself current, and the frame ends when all are done. Worlds share nothing
/// while they step (what they send one another waits for the `afterFrame` hooks, which run on
/// the calling thread in world order), so the run is the same for any number of threads.

#include "platform/engine.h"

#include <functional>
#include <memory>
#include <vector>

namespace scramble {

class LockstepDriver {
 public:
  explicit LockstepDriver(float frameTime = 1.0f / 60.0f);
  ~LockstepDriver();
  LockstepDriver(const LockstepDriver&) = delete;
  LockstepDriver& operator=(const LockstepDriver&) = delete;

  /// Adds a world; worlds step in the order they were added. The world must outlive the driver
  /// or be removed first.
  void Add(World& world) { worlds_.push_back(&world); }
  void Remove(World& world) { std::erase(worlds_, &world); }
  const std::vector<World*>& worlds() const { return worlds_; }

  /// Runs before every frame with the simulated time the frame will end at.
  void AddBeforeFrame(std::function<void(double time)> hook) { beforeFrame_.push_back(std::move(hook)); }
  /// Runs after every world has stepped the frame, on the thread that steps the driver.
  void AddAfterFrame(std::function<void()> hook) { afterFrame_.push_back(std::move(hook)); }

  /// Threads that step the worlds of a frame (the calling one among them); 1 steps them in
  /// turn on the calling thread. Values below 1 count as 1.
  void SetThreads(int threads);
  int threads() const { return threads_; }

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
  struct Pool;

  float frameTime_;
  double time_ = 0;
  long frames_ = 0;
  int threads_ = 1;
  std::vector<World*> worlds_;
  std::vector<std::function<void(double)>> beforeFrame_;
  std::vector<std::function<void()>> afterFrame_;
  std::unique_ptr<Pool> pool_;
  std::vector<World*> stepping_;  ///< the worlds of the frame being stepped
  // Threads only, for the worlds of `costFor_` in its order: each world's last step in seconds,
  // its recent steps smoothed, and the thread (lane) that steps it.
  std::vector<World*> costFor_;
  std::vector<double> cost_;
  std::vector<double> load_;
  std::vector<std::size_t> lane_;
  int sinceBalance_ = 0;

  void Reassign(const std::vector<World*>& stepping);
  void Balance();
};

}  // namespace scramble
