#pragma once
// Token buckets by key ("lookup 203.0.113.5", "report-name Ada"), on a clock passed in. The
// table is bounded: past its size it forgets the buckets that have been full the longest,
// which is what they would be anyway.

#include "backend/BackendSettings.h"

#include <string>
#include <unordered_map>

namespace scramble::backend {

class RateTable {
 public:
  RateTable(RateLimit limit, std::size_t maxKeys) : limit_(limit), maxKeys_(maxKeys) {}
  /// Takes one token for `key` at `now`; false when the bucket is empty.
  bool Take(const std::string& key, double now);
  std::size_t size() const { return buckets_.size(); }

 private:
  struct Bucket {
    double tokens;
    double at;
  };
  void Prune(double now);

  RateLimit limit_;
  std::size_t maxKeys_;
  std::unordered_map<std::string, Bucket> buckets_;
};

}  // namespace scramble::backend
