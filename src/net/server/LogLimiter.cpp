/*
 * Counts refused log lines under one lock until an accepted line collects the tally.
 */
#include "net/server/LogLimiter.h"

namespace scramble::net {

bool LogLimiter::Take(double now, std::uint64_t& droppedBefore) {
  std::lock_guard lock(mutex_);
  if (!lines_.Take(now)) {
    ++dropped_;
    return false;
  }
  droppedBefore = dropped_;
  dropped_ = 0;
  return true;
}

}  // namespace scramble::net
