/*
 * Turns timed replies into an offset between the client's clock and the server's, and reads server
 * time by adding that offset to the local time. Samples take precedence over the seed as soon as
 * one exists.
 */
#include "net/client/ServerClock.h"

#include <algorithm>

namespace scramble::net {

void ServerClock::AddSample(double sentAt, double receivedAt, double serverTime) {
  double rtt = receivedAt - sentAt;
  // A reply stamped before its request went out is not a reply to it.
  if (rtt < 0) return;
  // Sent at 10.0, received at 10.2 and answered at 50.0 gives rtt 0.2 and offset 50.0 + 0.1 - 10.2
  // = 39.9.
  samples_.push_back(Sample{rtt, serverTime + rtt / 2 - receivedAt});
  // The sample dropped may be the best one, so the search below covers the whole window again.
  if (samples_.size() > kWindow) samples_.pop_front();
  FindBest();
}

void ServerClock::FindBest() {
  if (samples_.empty()) return;
  best_ = *std::min_element(samples_.begin(), samples_.end(),
                            [](const Sample& a, const Sample& b) { return a.rtt < b.rtt; });
}

void ServerClock::Seed(double receivedAt, double serverTime) {
  seeded_ = true;
  // Counts the welcome's travel time as zero, so the seeded clock runs behind by that delay.
  seedOffset_ = serverTime - receivedAt;
}

double ServerClock::Now(double now) {
  double offset;
  if (!samples_.empty()) {
    offset = best_.offset;
  } else if (seeded_) {
    offset = seedOffset_;
  } else {
    return 0;
  }
  // When a better sample lowers the offset, the reading stands still until the new estimate
  // catches up. Only Reset() lets it go back.
  last_ = std::max(last_, now + offset);
  return last_;
}

void ServerClock::Reset() {
  samples_.clear();
  best_ = Sample{0, 0};
  seeded_ = false;
  seedOffset_ = 0;
  last_ = 0;
}

}  // namespace scramble::net
