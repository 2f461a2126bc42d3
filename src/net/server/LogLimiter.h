#pragma once
/// The limit on a server process's log lines, shared by its workers: a token bucket behind a
/// lock, with the count of the lines it dropped since the last one it let through.

#include "common/TokenBucket.h"

#include <cstdint>
#include <mutex>

namespace scramble::net {

class LogLimiter {
 public:
  LogLimiter(double linesPerSecond, double burst) : lines_(linesPerSecond, burst) {}
  LogLimiter(const LogLimiter&) = delete;
  LogLimiter& operator=(const LogLimiter&) = delete;

  /// Whether a line may go out at `now`. When it may, `droppedBefore` is set to the lines
  /// dropped since the last one let through (and that count starts again).
  bool Take(double now, std::uint64_t& droppedBefore);

 private:
  std::mutex mutex_;
  TokenBucket lines_;
  std::uint64_t dropped_ = 0;
};

}  // namespace scramble::net
