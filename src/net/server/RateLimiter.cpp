#include "net/server/RateLimiter.h"

#include <algorithm>

namespace scramble::net {

void RateLimiter::Refill(double now) {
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

bool RateLimiter::Take(double now, double cost) {
  Refill(now);
  if (tokens_ < cost) return false;
  tokens_ -= cost;
  return true;
}

double RateLimiter::Available(double now) {
  Refill(now);
  return tokens_;
}

}  // namespace scramble::net
