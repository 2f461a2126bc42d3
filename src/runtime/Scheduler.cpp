// Timed routines and scheduled calls.
#include "runtime/World.h"

namespace scramble {

namespace detail {

// The handle is cleared before destroy(), so code run by the frame's destructors finds no frame
// and cannot destroy it a second time.
void RoutineState::Release() {
  if (--refs > 0) return;
  if (frame) {
    auto f = frame;
    frame = {};
    f.destroy();
  }
  delete this;
}

namespace {
void DestroyFrame(RoutineState* s) {
  if (!s->frame) return;
  auto f = s->frame;
  s->frame = {};
  f.destroy();  // may end inner routines awaited from this frame
}
}  // namespace

// Runs the routine to its next suspension or its end. The running test blocks re-entry, as
// resuming a coroutine that is not suspended is undefined behaviour.
void ResumeRoutine(RoutineState* s) {
  if (!s || s->done || s->cancelled || !s->frame || s->running) return;
  // The body may drop the last other reference to its own state, and s is still read after
  // resume() returns.
  RoutinePtr keep(s);
  s->started = true;
  s->running = true;
  s->frame.resume();
  s->running = false;
  // A routine cancelled from inside its own body cannot lose its frame while executing, so
  // CancelRoutine only sets the flag and the frame is destroyed here.
  if (s->cancelled) {
    DestroyFrame(s);
    return;
  }
  if (s->done) {
    DestroyFrame(s);
    // The inner frame is gone before the waiter continues. If the waiter ends too, its own waiter
    // resumes in turn, so a chain of awaits unwinds within one frame.
    RoutineState* waiter = std::exchange(s->waiter, nullptr);
    if (waiter) ResumeRoutine(waiter);
  }
}

void CancelRoutine(RoutineState* s) {
  if (!s || s->done || s->cancelled) return;
  s->cancelled = true;
  // Forgetting the waiter means that a cancelled inner routine never resumes the one awaiting it.
  s->waiter = nullptr;
  if (!s->running) {
    RoutinePtr keep(s);
    DestroyFrame(s);
  }
}

void ScheduleWait(RoutineState* s, WaitKind kind, double seconds, std::function<bool()> pred) {
  // A new ticket makes every earlier entry of this routine stale: one stored with ticket 3 fails
  // StillWaiting once the counter reads 4. Stale entries need no search; they are dropped when
  // reached.
  std::uint32_t ticket = ++s->waitTicket;
  if (kind == WaitKind::Child) return;  // resumed by the inner routine's end
  WorldImpl& w = s->world->impl();
  RoutinePtr ref(s);
  switch (kind) {
    case WaitKind::NextFrame:
      w.nextFrameWaits.push_back(WaitEntry{std::move(ref), ticket, w.frame});
      break;
    case WaitKind::Seconds:
      // A negative delay counts as zero, and seq keeps waits with equal due times in the order
      // they began. Seconds follows the scaled clock, RealSeconds the one that timeScale leaves
      // alone.
      w.timedWaits.push(TimedWaitEntry{w.time + std::max(0.0, seconds), w.seq++, std::move(ref), ticket, w.frame});
      break;
    case WaitKind::RealSeconds:
      w.realTimedWaits.push(
          TimedWaitEntry{w.realTime + std::max(0.0, seconds), w.seq++, std::move(ref), ticket, w.frame});
      break;
    case WaitKind::PhysicsStep:
      w.physicsWaits.push_back(WaitEntry{std::move(ref), ticket, w.physicsStep});
      break;
    case WaitKind::Until:
      w.untilWaits.push_back(UntilEntry{std::move(ref), ticket, w.frame, std::move(pred)});
      break;
    default:
      break;
  }
}

// Must be called from within a catch handler: the bare throw picks up the exception in flight, and
// without one it would terminate the program.
void ReportRoutineException(RoutineState* s) {
  std::string what = "unknown exception";
  try {
    throw;
  } catch (const std::exception& e) {
    what = e.what();
  } catch (...) {
  }
  if (s->world) {
    std::string owner = s->owner ? TypeName(*s->owner) : "a component";
    s->world->impl().Error("A routine of " + owner + " ended with an exception: " + what);
  }
}

}  // namespace detail

namespace {
bool StillWaiting(const detail::RoutinePtr& r, std::uint32_t ticket) {
  return r && !r->done && !r->cancelled && r->waitTicket == ticket;
}

void DrainTimed(MinHeap<TimedWaitEntry>& heap, double now, int frame, std::uint64_t seqLimit) {
  // Such entries are set aside and pushed back after the loop; pushed back at once, they would
  // return to the top and be popped again forever. A zero wait begun in frame 7 has since 7, is
  // held back in frame 7 and resumes in frame 8.
  std::vector<TimedWaitEntry> tooNew;  // waits begun in this very frame wait for the next one
  while (!heap.empty() && heap.top().due <= now + kDueSlack && heap.top().seq < seqLimit) {
    TimedWaitEntry e = heap.top();
    heap.pop();
    if (!StillWaiting(e.routine, e.ticket)) continue;
    if (e.since >= frame) {
      tooNew.push_back(std::move(e));
      continue;
    }
    detail::ResumeRoutine(e.routine.get());
  }
  for (auto& e : tooNew) heap.push(std::move(e));
}
}  // namespace

void WorldImpl::ResumeFrameWaits() {
  // Next frame. The scratch list keeps its capacity from frame to frame.
  std::vector<WaitEntry>& waits = frameWaitScratch;
  // Waits begun by the resumed routines land in the other vector, so the one being walked never
  // grows under the loop.
  waits.swap(nextFrameWaits);
  for (auto& e : waits) {
    if (!StillWaiting(e.routine, e.ticket)) continue;
    if (e.since >= frame) {
      nextFrameWaits.push_back(std::move(e));
      continue;
    }
    detail::ResumeRoutine(e.routine.get());
  }
  waits.clear();
  std::uint64_t limit = seq;
  DrainTimed(timedWaits, time, frame, limit);
  DrainTimed(realTimedWaits, realTime, frame, limit);
  // Until: checked in order; a wait begun in this frame is first checked in the next.
  std::vector<UntilEntry> untils = std::move(untilWaits);
  untilWaits.clear();
  for (auto& e : untils) {
    if (!StillWaiting(e.routine, e.ticket)) continue;
    if (e.since < frame && (!e.pred || e.pred())) {
      // The predicate is outside code and may have cancelled the routine, so the wait is checked
      // again. A wait without a predicate counts as met.
      if (StillWaiting(e.routine, e.ticket)) detail::ResumeRoutine(e.routine.get());
    } else {
      untilWaits.push_back(std::move(e));
    }
  }
}

// World::Step raises physicsStep just before this call. A wait begun in FixedUpdate at step 4
// resumes at the end of that step, when the counter is 5; one begun by a routine resumed here has
// since 5 and waits for the next step.
void WorldImpl::ResumePhysicsWaits() {
  std::vector<WaitEntry> waits = std::move(physicsWaits);
  physicsWaits.clear();
  for (auto& e : waits) {
    if (!StillWaiting(e.routine, e.ticket)) continue;
    if (e.since >= physicsStep) {
      physicsWaits.push_back(std::move(e));
      continue;
    }
    detail::ResumeRoutine(e.routine.get());
  }
}

void WorldImpl::RunDueInvokes() {
  std::uint64_t limit = seq;  // calls scheduled by these calls wait for a later frame
  while (!invokeQueue.empty() && invokeQueue.top().due <= time + kDueSlack && invokeQueue.top().seq < limit) {
    // The copy shares ownership of the record, which keeps r valid after the pop and throughout
    // the call.
    InvokeEntry e = invokeQueue.top();
    invokeQueue.pop();
    InvokeRecord& r = *e.record;
    Component* target = r.target.get();
    if (r.cancelled) continue;
    if (!target || target->gone_) {
      r.cancelled = invokesEnded = true;
      continue;
    }
    if (r.rate > 0) {
      // Queued before the call, so the method can cancel its own repetition. The next due time
      // builds on the last one and not on the clock: at rate 0.5, a call due at 1.0 but run at
      // 1.02 is next due at 1.5. The new seq is past the limit, so it cannot run twice in one
      // pass.
      invokeQueue.push(InvokeEntry{e.due + r.rate, seq++, e.record});
    } else {
      r.cancelled = invokesEnded = true;  // done
    }
    r.entry->call(*target, {}, CallInfo{});
  }
  if (invokesEnded) {
    std::erase_if(invokes, [](const std::shared_ptr<InvokeRecord>& r) { return r->cancelled; });
    invokesEnded = false;
  }
}

// Only flags the records, which makes it usable from inside a scheduled call. RunDueInvokes skips
// their queue entries when they come up and prunes the list afterwards. With all set, method is
// ignored.
void WorldImpl::CancelInvokes(Component& c, std::string_view method, bool all) {
  for (auto& r : invokes) {
    if (r->target.get() == &c && (all || r->name == method)) r->cancelled = invokesEnded = true;
  }
}

}  // namespace scramble
