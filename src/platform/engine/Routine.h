#pragma once
/// Timed routines on C++20 coroutines.
///
///   Routine DisplayEliminated() {
///     co_await NextFrame();
///     co_await Seconds(2);         // game time
///     co_await RealSeconds(1);     // real time, ignores the time scale
///     co_await NextPhysicsStep();  // after the next fixed step's physics
///     co_await Until([&] { return ready; });
///     co_await OtherRoutine();     // runs it to its end first
///   }
///   StartCoroutine(DisplayEliminated());
///
/// `StartCoroutine` runs the body at once up to its first wait. A routine belongs to the
/// component that started it: `StopAllCoroutines`, deactivating the object and destroying the
/// component end it (its frame is destroyed, so its locals are destroyed too). A routine that
/// awaits another owns it: ending the outer one ends the inner one.
///
/// When waits resume: `NextFrame` and `Seconds` in the frame's routine phase of a later frame
/// (never the frame in which the wait began); `Until(pred)` in the first later frame in which
/// pred() holds; `NextPhysicsStep` right after the next physics step.

#include <coroutine>
#include <cstdint>
#include <functional>
#include <utility>

namespace scramble {

class Component;
class World;

namespace detail {

enum class WaitKind : std::uint8_t { None, NextFrame, Seconds, RealSeconds, PhysicsStep, Until, Child };

/// The shared state of one routine. Owns the coroutine frame. Reference counted by the
/// Routine/Coroutine handles, the owner's list and the scheduler's wait entries.
struct RoutineState {
  int refs = 0;
  std::coroutine_handle<> frame;
  Component* owner = nullptr;   ///< valid while not cancelled: the owner cancels on its way out
  World* world = nullptr;
  RoutineState* waiter = nullptr;  ///< routine to resume when this one ends
  std::uint32_t waitTicket = 0;    ///< bumped at every wait; stale scheduler entries are skipped
  bool started = false;
  bool running = false;
  bool done = false;
  bool cancelled = false;

  void AddRef() { ++refs; }
  void Release();  ///< destroys the frame and the state at zero
};

/// Ref-counting pointer to a routine state.
class RoutinePtr {
 public:
  RoutinePtr() = default;
  explicit RoutinePtr(RoutineState* s) : s_(s) {
    if (s_) s_->AddRef();
  }
  RoutinePtr(const RoutinePtr& o) : RoutinePtr(o.s_) {}
  RoutinePtr(RoutinePtr&& o) noexcept : s_(std::exchange(o.s_, nullptr)) {}
  RoutinePtr& operator=(RoutinePtr o) noexcept {
    std::swap(s_, o.s_);
    return *this;
  }
  ~RoutinePtr() {
    if (s_) s_->Release();
  }
  RoutineState* get() const { return s_; }
  RoutineState* operator->() const { return s_; }
  explicit operator bool() const { return s_ != nullptr; }

 private:
  RoutineState* s_ = nullptr;
};

/// Runs a routine until its next wait (or its end), then cleans up a finished or cancelled one
/// and resumes whoever waited for it. Implemented by the runtime.
void ResumeRoutine(RoutineState* state);
/// Ends a routine: its frame is destroyed now, or when it next suspends if it is running.
void CancelRoutine(RoutineState* state);
/// Registers a wait with the routine's world scheduler.
void ScheduleWait(RoutineState* state, WaitKind kind, double seconds, std::function<bool()> pred);
/// Reports an exception that escaped a routine body to the developer log.
void ReportRoutineException(RoutineState* state);

}  // namespace detail

/// The return type of a routine body. Move-only; not started until handed to StartCoroutine
/// or awaited from another routine.
class Routine {
 public:
  struct promise_type {
    detail::RoutineState* state = nullptr;

    Routine get_return_object() {
      auto* s = new detail::RoutineState;
      s->frame = std::coroutine_handle<promise_type>::from_promise(*this);
      state = s;
      return Routine(detail::RoutinePtr(s));
    }
    std::suspend_always initial_suspend() noexcept { return {}; }
    std::suspend_always final_suspend() noexcept {
      state->done = true;
      return {};
    }
    void return_void() {}
    void unhandled_exception() { detail::ReportRoutineException(state); }
  };

  Routine() = default;
  Routine(Routine&&) noexcept = default;
  Routine& operator=(Routine&& other) noexcept {
    if (this != &other) {
      Abandon();
      state_ = std::move(other.state_);
    }
    return *this;
  }
  ~Routine() { Abandon(); }

  struct Awaiter;
  Awaiter operator co_await() &&;

  /// Hands the state over (to StartCoroutine): the Routine no longer ends it when destroyed.
  detail::RoutinePtr Release() { return std::exchange(state_, {}); }

 private:
  explicit Routine(detail::RoutinePtr s) : state_(std::move(s)) {}
  void Abandon() {
    // An awaited inner routine ends with the frame that awaited it.
    if (state_ && !state_->done && !state_->cancelled) detail::CancelRoutine(state_.get());
    state_ = {};
  }
  detail::RoutinePtr state_;
};

/// A started routine, as returned by StartCoroutine; pass it to StopCoroutine or await it.
class Coroutine {
 public:
  Coroutine() = default;
  explicit Coroutine(detail::RoutinePtr s) : state_(std::move(s)) {}
  bool IsRunning() const { return state_ && !state_->done && !state_->cancelled; }
  detail::RoutineState* state() const { return state_.get(); }

  struct Awaiter {
    detail::RoutinePtr child;
    bool await_ready() const noexcept { return !child || child->done || child->cancelled; }
    template <class P>
    void await_suspend(std::coroutine_handle<P> h) {
      child->waiter = h.promise().state;
      detail::ScheduleWait(h.promise().state, detail::WaitKind::Child, 0, {});
    }
    void await_resume() const noexcept {}
  };
  Awaiter operator co_await() const { return Awaiter{state_}; }

 private:
  detail::RoutinePtr state_;
};

struct Routine::Awaiter {
  Routine child;
  bool await_ready() const noexcept { return !child.state_; }
  template <class P>
  bool await_suspend(std::coroutine_handle<P> h) {
    detail::RoutineState* parent = h.promise().state;
    detail::RoutineState* inner = child.state_.get();
    inner->owner = parent->owner;
    inner->world = parent->world;
    detail::ResumeRoutine(inner);
    if (inner->done || inner->cancelled) return false;
    inner->waiter = parent;
    detail::ScheduleWait(parent, detail::WaitKind::Child, 0, {});
    return true;
  }
  void await_resume() const noexcept {}
};

inline Routine::Awaiter Routine::operator co_await() && { return Awaiter{std::move(*this)}; }

namespace detail {
template <WaitKind K>
struct TimedWait {
  double seconds = 0;
  std::function<bool()> pred;
  bool await_ready() const noexcept { return false; }
  template <class P>
  void await_suspend(std::coroutine_handle<P> h) {
    ScheduleWait(h.promise().state, K, seconds, std::move(pred));
  }
  void await_resume() const noexcept {}
};
}  // namespace detail

/// Waits until the next frame's routine phase.
inline detail::TimedWait<detail::WaitKind::NextFrame> NextFrame() { return {}; }
/// Waits `s` seconds of game time (scaled by the time scale).
inline detail::TimedWait<detail::WaitKind::Seconds> Seconds(double s) { return {s, {}}; }
/// Waits `s` seconds of real time.
inline detail::TimedWait<detail::WaitKind::RealSeconds> RealSeconds(double s) { return {s, {}}; }
/// Waits until just after the next physics step.
inline detail::TimedWait<detail::WaitKind::PhysicsStep> NextPhysicsStep() { return {}; }
/// Waits until a later frame in which `pred()` holds.
inline detail::TimedWait<detail::WaitKind::Until> Until(std::function<bool()> pred) {
  return {0, std::move(pred)};
}

}  // namespace scramble
