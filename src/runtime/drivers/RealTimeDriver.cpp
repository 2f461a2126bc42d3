/*
 * Steps its worlds in turn on the calling thread, sleeping first when the frame budget since the
 * last frame is not yet used up. A late frame is not split: its whole measured time goes to each
 * world as one step.
 */
#include "runtime/drivers/RealTimeDriver.h"

#include <thread>

namespace scramble {

RealTimeDriver::RealTimeDriver(int targetFrameRate)
    : frameBudget_(std::chrono::nanoseconds(1'000'000'000LL / (targetFrameRate > 0 ? targetFrameRate : 60))),
      start_(Clock::now()),
      last_(start_) {}

double RealTimeDriver::elapsed() const {
  return std::chrono::duration<double>(Clock::now() - start_).count();
}

void RealTimeDriver::StepFrame() {
  auto now = Clock::now();
  auto due = last_ + frameBudget_;
  if (now < due) {
    std::this_thread::sleep_until(due);
    now = Clock::now();
  }
  const float dt = std::chrono::duration<float>(now - last_).count();
  last_ = now;
  const double t = std::chrono::duration<double>(now - start_).count();
  for (auto& hook : beforeFrame_) hook(t);
  // Iterates over a copy, so a step that adds or removes worlds does not invalidate the loop.
  for (World* w : std::vector<World*>(worlds_)) w->Step(dt);
}

bool RealTimeDriver::RunUntil(const std::function<bool()>& done, double maxSeconds) {
  while (!done()) {
    if (elapsed() >= maxSeconds) return false;
    for (World* w : worlds_) {
      if (w->quitRequested()) return false;
    }
    StepFrame();
  }
  return true;
}

}  // namespace scramble
