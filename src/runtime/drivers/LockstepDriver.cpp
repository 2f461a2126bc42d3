#include "runtime/drivers/LockstepDriver.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <thread>

namespace scramble {

namespace {

using Clock = std::chrono::steady_clock;

/// How long a thread that has run out of work keeps looking before it sleeps. A frame of 30
/// worlds takes a few hundred microseconds and the work between two frames a few tens; a thread
/// that slept (a futex wait) would take about as long again to wake for each frame.
constexpr auto kSpin = std::chrono::microseconds(100);

/// Between two looks: gives the core to any other thread that is ready to run. On a machine with
/// more runnable threads than cores, a thread that merely paused would keep the one that still
/// steps a world of the frame off its core for the rest of its time slice.
inline void Relax() { std::this_thread::yield(); }

/// Waits until `value` no longer holds `old`: spins a little, then sleeps on the atomic.
template <class T>
T AwaitChange(const std::atomic<T>& value, T old) {
  const auto until = Clock::now() + kSpin;
  for (int i = 0;; ++i) {
    T now = value.load(std::memory_order_acquire);
    if (now != old) return now;
    if ((i & 63) == 63 && Clock::now() >= until) break;
    Relax();
  }
  for (;;) {
    value.wait(old, std::memory_order_acquire);
    T now = value.load(std::memory_order_acquire);
    if (now != old) return now;
  }
}

}  // namespace

/// Helper threads that wait for a frame, take worlds one by one until none is left, and wait
/// again. The driver's thread takes worlds too and returns once every world of the frame is
/// done. Worlds are handed out dearest first (by what each cost in the frame before), so that
/// a dear world taken last does not leave the other threads waiting for it.
struct LockstepDriver::Pool {
  explicit Pool(int helpers) {
    for (int i = 0; i < helpers; ++i) threads.emplace_back([this] { Work(); });
  }
  ~Pool() {
    stopping.store(true, std::memory_order_release);
    generation.fetch_add(1, std::memory_order_acq_rel);
    generation.notify_all();
    for (std::thread& t : threads) t.join();
  }

  /// Steps `list` (in the order of `order`, which holds its indices), writing each world's
  /// step time in seconds to `cost` (by index).
  void Run(const std::vector<World*>& list, const std::vector<std::size_t>& order, std::vector<double>& cost,
           float dt) {
    worlds = &list;
    order_ = &order;
    cost_ = &cost;
    frameTime = dt;
    next.store(0, std::memory_order_relaxed);
    remaining.store(static_cast<int>(threads.size()), std::memory_order_relaxed);
    generation.fetch_add(1, std::memory_order_acq_rel);
    generation.notify_all();
    Take();
    for (int left = remaining.load(std::memory_order_acquire); left != 0;) left = AwaitChange(remaining, left);
    worlds = nullptr;
  }

  void Take() {
    const std::size_t count = order_->size();
    for (std::size_t k = next.fetch_add(1, std::memory_order_relaxed); k < count;
         k = next.fetch_add(1, std::memory_order_relaxed)) {
      const std::size_t i = (*order_)[k];
      const auto start = Clock::now();
      (*worlds)[i]->Step(frameTime);
      (*cost_)[i] = std::chrono::duration<double>(Clock::now() - start).count();
    }
  }

  void Work() {
    std::uint64_t seen = 0;
    for (;;) {
      seen = AwaitChange(generation, seen);
      if (stopping.load(std::memory_order_acquire)) return;
      Take();
      if (remaining.fetch_sub(1, std::memory_order_acq_rel) == 1) remaining.notify_one();
    }
  }

  std::vector<std::thread> threads;
  // Written by the driver's thread before a frame, read by the helpers during it.
  const std::vector<World*>* worlds = nullptr;
  const std::vector<std::size_t>* order_ = nullptr;
  std::vector<double>* cost_ = nullptr;
  float frameTime = 0;
  // Each on its own cache line: every thread touches them, for different reasons.
  alignas(64) std::atomic<std::uint64_t> generation{0};
  alignas(64) std::atomic<std::size_t> next{0};
  alignas(64) std::atomic<int> remaining{0};
  alignas(64) std::atomic<bool> stopping{false};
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
    // Dearest first, by what each world cost in the frame before (a new world counts as dear).
    std::vector<double> last(stepping.size(), 1.0);
    for (std::size_t i = 0; i < stepping.size(); ++i) {
      if (auto it = cost_.find(stepping[i]); it != cost_.end()) last[i] = it->second;
    }
    order_.resize(stepping.size());
    for (std::size_t i = 0; i < order_.size(); ++i) order_[i] = i;
    std::stable_sort(order_.begin(), order_.end(), [&](std::size_t a, std::size_t b) { return last[a] > last[b]; });
    pool_->Run(stepping, order_, last, frameTime_);
    cost_.clear();
    for (std::size_t i = 0; i < stepping.size(); ++i) cost_[stepping[i]] = last[i];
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
