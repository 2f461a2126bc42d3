#include "runtime/drivers/LockstepDriver.h"

#include <cmath>

namespace scramble {

void LockstepDriver::StepFrame() {
  // Accumulated in frames rather than summed so that long runs do not drift.
  ++frames_;
  time_ = static_cast<double>(frames_) * frameTime_;
  for (auto& hook : beforeFrame_) hook(time_);
  for (World* w : std::vector<World*>(worlds_)) w->Step(frameTime_);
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
