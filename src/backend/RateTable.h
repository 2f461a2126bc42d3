#pragma once
// Token buckets by key ("lookup 203.0.113.5", "report-name Ada"), on a clock passed in.
//
// Bounded without forgetting what matters: past its size the table drops only buckets that
// are full again (they remember nothing a fresh bucket would not), found in order of when
// they refill through an index, so a flood of new keys costs O(log n) each. When every kept
// bucket is still being drawn on, a new key is refused rather than a spent bucket forgotten:
// flooding the table with other keys can never hand a key a fresh burst.

#include "backend/BackendSettings.h"
#include "common/TokenBucket.h"

#include <map>
#include <string>
#include <unordered_map>

namespace scramble::backend {

class RateTable {
 public:
  RateTable(RateLimit limit, std::size_t maxKeys) : limit_(limit), maxKeys_(maxKeys) {}
  /// Takes one token for `key` at `now`; false when the bucket is empty (or the table is full
  /// of buckets in use and `key` has none).
  bool Take(const std::string& key, double now);
  std::size_t size() const { return buckets_.size(); }
  const RateLimit& limit() const { return limit_; }

 private:
  struct Bucket {
    TokenBucket tokens;
    std::multimap<double, std::string>::iterator refill;  ///< its entry in refills_
  };
  /// When the bucket is full again, from its last use on.
  double FullAt(Bucket& b) const;
  void Prune(double now);

  RateLimit limit_;
  std::size_t maxKeys_;
  std::unordered_map<std::string, Bucket> buckets_;
  std::multimap<double, std::string> refills_;  ///< when each bucket is full again
};

}  // namespace scramble::backend
