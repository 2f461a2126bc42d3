#include "common/TokenBucket.h"

#include <algorithm>

namespace scramble {

void TokenBucket::Refill(double now) {
  if (!started_) {
    started_ = true;
    last_ = now;
    return;
  }
  // A clock that steps back (a restarted driver) must not mint tokens.
  if (now > last_) {
    tokens_ = std::min(burst_, tokens_ + (now - last_) * rate_);
    last_ = now;
  }
}

bool TokenBucket::Take(double now, double cost) {
  Refill(now);
  if (tokens_ < cost) return false;
  tokens_ -= cost;
  return true;
}

double TokenBucket::Available(double now) {
  Refill(now);
  return tokens_;
}

}  // namespace scramble
