#include "backend/RateTable.h"

#include <algorithm>
#include <limits>

namespace scramble::backend {

namespace {
/// Refills are sums of products of decimals: a token that is one part in a billion short of
/// whole counts as whole, so one refill interval always gives exactly one more request.
constexpr double kWhole = 1 - 1e-9;
}  // namespace

double RateTable::FullAt(Bucket& b) const {
  if (limit_.perSecond <= 0) return std::numeric_limits<double>::infinity();
  const double at = b.tokens.lastSeen();
  return at + (limit_.burst - b.tokens.Available(at)) / limit_.perSecond;
}

bool RateTable::Take(const std::string& key, double now) {
  if (limit_.burst <= 0) return true;  // unlimited
  auto it = buckets_.find(key);
  if (it == buckets_.end()) {
    if (buckets_.size() >= maxKeys_) Prune(now);
    if (buckets_.size() >= maxKeys_) return false;
    it = buckets_.emplace(key, Bucket{TokenBucket(limit_.perSecond, limit_.burst), refills_.end()}).first;
  } else {
    refills_.erase(it->second.refill);
  }
  Bucket& b = it->second;
  const double available = b.tokens.Available(now);
  const bool taken = available >= kWhole;
  if (taken) b.tokens.Take(now, std::min(1.0, available));
  b.refill = refills_.emplace(FullAt(b), key);
  return taken;
}

void RateTable::Prune(double now) {
  while (!refills_.empty() && refills_.begin()->first <= now) {
    buckets_.erase(refills_.begin()->second);
    refills_.erase(refills_.begin());
  }
}

}  // namespace scramble::backend
