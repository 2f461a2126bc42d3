#pragma once
/// The server's clock as a client estimates it from round trips.
///
/// Each time request is stamped with the client's clock when sent; the reply carries the
/// server's clock when answered and is stamped on arrival. Assuming the answer was made halfway
/// through the round trip, `offset = server + rtt/2 - arrival`. The estimate uses the sample
/// with the shortest round trip among the recent ones: queueing and jitter only ever lengthen a
/// round trip, so the shortest one is the least skewed. Readings never go backwards.

#include <cstddef>
#include <deque>

namespace scramble::net {

class ServerClock {
 public:
  /// A reply to a request sent at `sentAt` that arrived at `receivedAt` (client clock) and was
  /// answered at `serverTime`.
  void AddSample(double sentAt, double receivedAt, double serverTime);
  /// A first guess without a round trip (the connection's welcome), used until a sample exists.
  void Seed(double receivedAt, double serverTime);
  /// Server time at client time `now`; 0 before any sample or seed.
  double Now(double now);
  bool synchronized() const { return !samples_.empty(); }
  std::size_t sampleCount() const { return samples_.size(); }
  /// Round trip of the best sample, seconds (0 before any).
  double roundTrip() const { return samples_.empty() ? 0 : best_.rtt; }
  void Reset();

  static constexpr std::size_t kWindow = 16;

 private:
  struct Sample {
    double rtt;
    double offset;
  };
  /// The sample with the shortest round trip (the first of equals), found again only when the
  /// samples change: the clock is read many times a frame.
  void FindBest();
  std::deque<Sample> samples_;
  Sample best_{0, 0};
  bool seeded_ = false;
  double seedOffset_ = 0;
  double last_ = 0;
};

}  // namespace scramble::net
