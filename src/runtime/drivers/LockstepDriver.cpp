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

/// Helper threads that wait for a frame, step worlds until none is left, and wait again; the
/// driver's thread steps worlds too and returns once every world of the frame is done.
///
/// Each world belongs to one thread (its lane, which the driver chooses and keeps), so that its
/// objects, physics and caches stay in that core's cache from frame to frame: a world stepped on
/// another core than in the frame before costs about half as much again in cache misses, so
/// threads that finish early do not help with the worlds of a thread that is stepping. They
/// only take worlds of a lane whose thread has not started the frame at all (it lost its core
/// to another process), from the cheapest, so that a busy machine does not stall every frame.
struct LockstepDriver::Pool {
  explicit Pool(int helpers) : lanes(static_cast<std::size_t>(helpers) + 1) {
    for (int i = 0; i < helpers; ++i) threads.emplace_back([this, i] { Work(static_cast<std::size_t>(i) + 1); });
  }
  ~Pool() {
    stopping.store(true, std::memory_order_release);
    generation.fetch_add(1, std::memory_order_acq_rel);
    generation.notify_all();
    for (std::thread& t : threads) t.join();
  }

  std::size_t size() const { return lanes.size(); }

  /// Steps the worlds of `list`, each on the thread of its lane in `lane` (by index), writing
  /// each world's step time in seconds to `cost` (by index; it holds the previous frame's on
  /// entry).
  void Run(const std::vector<World*>& list, std::vector<double>& cost, const std::vector<std::size_t>& lane,
           float dt) {
    worlds = &list;
    cost_ = &cost;
    frameTime = dt;
    for (Lane& l : lanes) l.worlds.clear();
    for (std::size_t i = 0; i < list.size(); ++i) lanes[lane[i]].worlds.push_back(i);
    for (Lane& l : lanes) {
      std::stable_sort(l.worlds.begin(), l.worlds.end(), [&](std::size_t a, std::size_t b) { return cost[a] > cost[b]; });
      l.Reset();
    }
    remaining.store(static_cast<int>(threads.size()), std::memory_order_relaxed);
    generation.fetch_add(1, std::memory_order_acq_rel);
    generation.notify_all();
    Take(0);
    for (int left = remaining.load(std::memory_order_acquire); left != 0;) left = AwaitChange(remaining, left);
    worlds = nullptr;
  }

  /// Thread `self`'s own worlds from the dearest, then the cheapest left of lanes whose thread
  /// has not begun the frame.
  void Take(std::size_t self) {
    for (std::size_t k = 0; k < lanes.size(); ++k) {
      Lane& lane = lanes[(self + k) % lanes.size()];
      for (std::size_t n; lane.Claim(k == 0, n);) {
        const std::size_t i = lane.worlds[n];
        const auto start = Clock::now();
        (*worlds)[i]->Step(frameTime);
        (*cost_)[i] = std::chrono::duration<double>(Clock::now() - start).count();
      }
    }
  }

  void Work(std::size_t self) {
    std::uint64_t seen = 0;
    for (;;) {
      seen = AwaitChange(generation, seen);
      if (stopping.load(std::memory_order_acquire)) return;
      Take(self);
      if (remaining.fetch_sub(1, std::memory_order_acq_rel) == 1) remaining.notify_one();
    }
  }

  /// One thread's worlds of the frame (indices into the list, dearest first): its owner takes
  /// them from the front, other threads from the back while the owner has taken none. `range`
  /// packs the front (high half) and the back (low half, one past the last) of what is left.
  struct alignas(64) Lane {
    std::vector<std::size_t> worlds;
    std::atomic<std::uint64_t> range{0};

    void Reset() { range.store(static_cast<std::uint64_t>(worlds.size()), std::memory_order_relaxed); }
    /// Takes the front (the owner) or the back (a helper) into `n`; false when none is left, or
    /// for a helper once the owner has begun.
    bool Claim(bool front, std::size_t& n) {
      std::uint64_t r = range.load(std::memory_order_relaxed);
      for (;;) {
        const std::uint64_t first = r >> 32, end = r & 0xFFFFFFFFu;
        if (first >= end || (!front && first != 0)) return false;
        const std::uint64_t next = front ? ((first + 1) << 32 | end) : (first << 32 | (end - 1));
        if (range.compare_exchange_weak(r, next, std::memory_order_relaxed)) {
          n = static_cast<std::size_t>(front ? first : end - 1);
          return true;
        }
      }
    }
  };

  std::vector<std::thread> threads;
  std::vector<Lane> lanes;  // [0] is the driver's thread
  // Written by the driver's thread before a frame, read by the helpers during it.
  const std::vector<World*>* worlds = nullptr;
  std::vector<double>* cost_ = nullptr;
  float frameTime = 0;
  // Each on its own cache line: every thread touches them.
  alignas(64) std::atomic<std::uint64_t> generation{0};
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
  costFor_.clear();  // lanes are chosen afresh for the new threads
  if (threads_ > 1) pool_ = std::make_unique<Pool>(threads_ - 1);
}

void LockstepDriver::StepFrame() {
  // Accumulated in frames rather than summed so that long runs do not drift.
  ++frames_;
  time_ = static_cast<double>(frames_) * frameTime_;
  for (auto& hook : beforeFrame_) hook(time_);
  // The frame's worlds, apart from the list that hooks may change meanwhile.
  stepping_.assign(worlds_.begin(), worlds_.end());
  const std::vector<World*>& stepping = stepping_;
  for (World* w : stepping) w->BeforeFrame(frameTime_);
  if (pool_ && stepping.size() > 1) {
    if (stepping != costFor_) Reassign(stepping);
    pool_->Run(stepping, cost_, lane_, frameTime_);
    Balance();
  } else {
    for (World* w : stepping) w->Step(frameTime_);
  }
  for (auto& hook : afterFrame_) hook();
}

void LockstepDriver::Reassign(const std::vector<World*>& stepping) {
  // What each world cost before and where it stepped, by its new position.
  const std::size_t n = stepping.size();
  std::vector<double> cost(n, 1.0), load(n, -1.0);
  std::vector<std::size_t> lane(n, 0);
  std::vector<double> laneLoad(pool_->size(), 0.0);
  for (std::size_t i = 0; i < n; ++i) {
    auto at = std::find(costFor_.begin(), costFor_.end(), stepping[i]);
    if (at == costFor_.end()) continue;
    const auto was = static_cast<std::size_t>(at - costFor_.begin());
    cost[i] = cost_[was];
    load[i] = load_[was];
    lane[i] = lane_[was];
    laneLoad[lane[i]] += std::max(0.0, load[i]);
  }
  // A new world joins the lane with the least work, counted as the dearest world there is
  // until its first step is measured (a negative load).
  double dearest = 0;
  for (double l : load) dearest = std::max(dearest, l);
  if (dearest == 0) dearest = 1;
  for (std::size_t i = 0; i < n; ++i) {
    if (load[i] >= 0) continue;
    lane[i] = static_cast<std::size_t>(std::min_element(laneLoad.begin(), laneLoad.end()) - laneLoad.begin());
    laneLoad[lane[i]] += dearest;
  }
  cost_ = std::move(cost);
  load_ = std::move(load);
  lane_ = std::move(lane);
  costFor_ = stepping;
  sinceBalance_ = 0;
}

void LockstepDriver::Balance() {
  // A world's work changes with its scene; what it cost lately decides where it steps.
  constexpr double kFollow = 0.05;
  for (std::size_t i = 0; i < cost_.size(); ++i) load_[i] = load_[i] < 0 ? cost_[i] : load_[i] + kFollow * (cost_[i] - load_[i]);
  // Moving a world costs its caches once, so it moves only when that shortens the frames
  // clearly (both lanes end under 97 % of the dearest), and at most one world every half
  // second of frames.
  if (++sinceBalance_ < 30) return;
  sinceBalance_ = 0;
  std::vector<double> laneLoad(pool_->size(), 0.0);
  for (std::size_t i = 0; i < load_.size(); ++i) laneLoad[lane_[i]] += load_[i];
  const auto most = static_cast<std::size_t>(std::max_element(laneLoad.begin(), laneLoad.end()) - laneLoad.begin());
  const auto least = static_cast<std::size_t>(std::min_element(laneLoad.begin(), laneLoad.end()) - laneLoad.begin());
  std::size_t best = load_.size();
  double bestLongest = laneLoad[most] * 0.97;
  for (std::size_t i = 0; i < load_.size(); ++i) {
    if (lane_[i] != most) continue;
    const double longest = std::max(laneLoad[most] - load_[i], laneLoad[least] + load_[i]);
    if (longest < bestLongest) {
      bestLongest = longest;
      best = i;
    }
  }
  if (best < load_.size()) lane_[best] = least;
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
