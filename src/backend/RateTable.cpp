#include "backend/RateTable.h"

#include <algorithm>
#include <vector>

namespace scramble::backend {

bool RateTable::Take(const std::string& key, double now) {
  if (limit_.burst <= 0) return true;  // unlimited
  auto it = buckets_.find(key);
  if (it == buckets_.end()) {
    if (buckets_.size() >= maxKeys_) Prune(now);
    it = buckets_.emplace(key, Bucket{limit_.burst, now}).first;
  }
  Bucket& b = it->second;
  if (now > b.at) {
    b.tokens = std::min(limit_.burst, b.tokens + (now - b.at) * limit_.perSecond);
    b.at = now;
  }
  if (b.tokens < 1) return false;
  b.tokens -= 1;
  return true;
}

void RateTable::Prune(double now) {
  // Drop the buckets that are full again (they hold no memory of use); if none are, drop the
  // half that was used longest ago.
  std::erase_if(buckets_, [&](const auto& kv) {
    return kv.second.tokens + (now - kv.second.at) * limit_.perSecond >= limit_.burst;
  });
  if (buckets_.size() < maxKeys_) return;
  std::vector<double> times;
  times.reserve(buckets_.size());
  for (auto& [k, b] : buckets_) times.push_back(b.at);
  auto mid = times.begin() + static_cast<std::ptrdiff_t>(times.size() / 2);
  std::nth_element(times.begin(), mid, times.end());
  const double cut = *mid;
  std::erase_if(buckets_, [&](const auto& kv) { return kv.second.at <= cut; });
}

}  // namespace scramble::backend
