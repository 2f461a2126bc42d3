#pragma once
/// `TokenBucket`: `rate` tokens per second, holding at most `burst`; the one in-memory rate
/// limit of the servers (the room server's per-client and per-address limits, the backend's
/// per-key limits).
///
/// Time is passed in (seconds on any monotonic clock), so a bucket behaves the same under a
/// simulated clock as under the wall clock. A clock that steps back mints no tokens.

namespace scramble {

class TokenBucket {
 public:
  TokenBucket() = default;
  /// Starts full.
  TokenBucket(double rate, double burst) : rate_(rate), burst_(burst), tokens_(burst) {}

  /// Takes `cost` tokens if that many are there at `now`; otherwise takes nothing.
  bool Take(double now, double cost = 1);
  /// Tokens available at `now`.
  double Available(double now);
  /// Whether the bucket is full at `now`: it then holds no trace of its use and may be
  /// forgotten (a fresh bucket starts full).
  bool Full(double now) { return Available(now) >= burst_; }
  /// The clock reading of the last `Take` or `Available`; 0 before the first.
  double lastSeen() const { return last_; }

 private:
  void Refill(double now);
  double rate_ = 0;
  double burst_ = 0;
  double tokens_ = 0;
  double last_ = 0;
  bool started_ = false;
};

}  // namespace scramble
