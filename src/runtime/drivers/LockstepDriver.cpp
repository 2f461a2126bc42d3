#include "runtime/drivers/LockstepDriver.h"

#include <atomic>
#include <cmath>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace scramble {

/// Helper threads that wait for a frame, take worlds one by one until none is left, and wait
/// again. The driver's thread takes worlds too and returns once every world of the frame is done.
struct LockstepDriver::Pool {
  explicit Pool(int helpers) {
    for (int i = 0; i < helpers; ++i) threads.emplace_back([this] { Work(); });
  }
  ~Pool() {
    {
      std::lock_guard lock(mutex);
      stopping = true;
    }
    wake.notify_all();
    for (std::thread& t : threads) t.join();
  }

  void Run(const std::vector<World*>& list, float dt) {
    {
      std::lock_guard lock(mutex);
      worlds = &list;
      frameTime = dt;
      next.store(0);
      busy = static_cast<int>(threads.size());
      ++generation;
    }
    wake.notify_all();
    Take();
    std::unique_lock lock(mutex);
    finished.wait(lock, [this] { return busy == 0; });
    worlds = nullptr;
  }

  void Take() {
    const std::size_t count = worlds->size();
    for (std::size_t i = next.fetch_add(1); i < count; i = next.fetch_add(1)) (*worlds)[i]->Step(frameTime);
  }

  void Work() {
    std::uint64_t seen = 0;
    for (;;) {
      {
        std::unique_lock lock(mutex);
        wake.wait(lock, [&] { return stopping || generation != seen; });
        if (stopping) return;
        seen = generation;
      }
      Take();
      {
        std::lock_guard lock(mutex);
        --busy;
      }
      finished.notify_one();
    }
  }

  std::vector<std::thread> threads;
  std::mutex mutex;
  std::condition_variable wake, finished;
  bool stopping = false;
  std::uint64_t generation = 0;
  int busy = 0;
  const std::vector<World*>* worlds = nullptr;
  float frameTime = 0;
  std::atomic<std::size_t> next{0};
};

LockstepDriver::LockstepDriver(float frameTime) : frameTime_(frameTime) {}
LockstepDriver::~LockstepDriver() = default;

void LockstepDriver::SetThreads(int threads) {
  threads = std::max(1, threads);
  if (threads == threads_) return;
  threads_ = threads;
  pool_.reset();
  if (threads_ > 1) pool_ = std::make_unique<Pool>(threads_ - 1);
}

void LockstepDriver::StepFrame() {
  // Accumulated in frames rather than summed so that long runs do not drift.
  ++frames_;
  time_ = static_cast<double>(frames_) * frameTime_;
  for (auto& hook : beforeFrame_) hook(time_);
  const std::vector<World*> stepping(worlds_);
  for (World* w : stepping) w->BeforeFrame(frameTime_);
  if (pool_ && stepping.size() > 1) {
    pool_->Run(stepping, frameTime_);
  } else {
    for (World* w : stepping) w->Step(frameTime_);
  }
  for (auto& hook : afterFrame_) hook();
}

void LockstepDriver::RunFor(double seconds) {
  const long end = frames_ + std::lround(seconds / frameTime_);
  while (frames_ < end) StepFrame();
}

bool LockstepDriver::RunUntil(const std::function<bool()>& done, double maxSeconds) {
  const long end = frames_ + std::lround(maxSeconds / frameTime_);
  while (!done()) {
    if (frames_ >= end) return false;
    StepFrame();
  }
  return true;
}

}  // namespace scramble
