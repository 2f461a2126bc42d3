#pragma once
// Structured log lines: one JSON object per line ("ts", "level", "event", then the caller's
// fields), written whole with one call so that lines of several threads never interleave.
// Rate limited: past the budget lines are dropped and counted; the next line written carries
// the number dropped before it ("dropped"), and dropped() tells the total.

#include <cstdint>
#include <cstdio>
#include <functional>
#include <initializer_list>
#include <mutex>
#include <string>
#include <string_view>
#include <variant>

namespace scramble::ops {

struct LogField {
  using Value = std::variant<std::string_view, std::int64_t, double, bool>;
  LogField(std::string_view k, std::string_view v) : key(k), value(v) {}
  LogField(std::string_view k, const std::string& v) : key(k), value(std::string_view(v)) {}
  LogField(std::string_view k, const char* v) : key(k), value(std::string_view(v)) {}
  LogField(std::string_view k, std::int64_t v) : key(k), value(v) {}
  LogField(std::string_view k, int v) : key(k), value(std::int64_t(v)) {}
  LogField(std::string_view k, unsigned v) : key(k), value(std::int64_t(v)) {}
  LogField(std::string_view k, std::uint64_t v) : key(k), value(std::int64_t(v)) {}
  LogField(std::string_view k, double v) : key(k), value(v) {}
  LogField(std::string_view k, bool v) : key(k), value(v) {}
  std::string_view key;
  Value value;
};

class JsonLog {
 public:
  /// Lines go to `out` (stderr by default). At most `burst` lines at once and `perSecond`
  /// after that, on `clock` (seconds, monotonic; the steady clock by default).
  explicit JsonLog(std::FILE* out = stderr, double perSecond = 20, double burst = 200,
                   std::function<double()> clock = {});

  /// Writes one line unless the budget is spent; whether it was written.
  bool Write(std::string_view level, std::string_view event, std::initializer_list<LogField> fields = {});
  /// The line Write would print (without the time stamp's variation: `ts` as given).
  static std::string Format(std::string_view ts, std::string_view level, std::string_view event,
                            std::initializer_list<LogField> fields, std::uint64_t dropped);

  std::uint64_t dropped() const;
  std::uint64_t written() const;

 private:
  std::FILE* out_;
  double perSecond_, burst_;
  std::function<double()> clock_;
  mutable std::mutex mutex_;
  double tokens_;
  double at_ = -1;
  std::uint64_t dropped_ = 0, droppedSinceLine_ = 0, written_ = 0;
};

/// `text` as a JSON string literal, quotes included (control characters escaped; bytes that
/// are not valid UTF-8 become U+FFFD, so a line is always valid JSON).
std::string JsonString(std::string_view text);

}  // namespace scramble::ops
