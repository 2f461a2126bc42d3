#pragma once
/// A token bucket: `rate` tokens per second, holding at most `burst`.
///
/// Time is passed in (seconds on any monotonic clock), so the limiter behaves the same under a
/// simulated clock as under the wall clock.

namespace scramble::net {

class RateLimiter {
 public:
  RateLimiter() = default;
  /// Starts full.
  RateLimiter(double rate, double burst) : rate_(rate), burst_(burst), tokens_(burst) {}

  /// Takes `cost` tokens if that many are there at `now`; otherwise takes nothing.
  bool Take(double now, double cost = 1);
  /// Tokens available at `now`.
  double Available(double now);

 private:
  void Refill(double now);
  double rate_ = 0;
  double burst_ = 0;
  double tokens_ = 0;
  double last_ = 0;
  bool started_ = false;
};

}  // namespace scramble::net
