/*
 * Builds JSON log lines and writes them under a token bucket. Write takes the mutex, refills the
 * bucket from the clock, and either counts the line as dropped or spends a token, has Format build
 * the text and writes it out. Format passes each string through JsonString, which relies on
 * Utf8Length to tell good sequences from bad bytes.
 */
#include "ops/JsonLog.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <ctime>

namespace scramble::ops {

namespace {

/// The length of the valid UTF-8 sequence at `s[i]`, or 0.
std::size_t Utf8Length(std::string_view s, std::size_t i) {
  const unsigned char c = static_cast<unsigned char>(s[i]);
  std::size_t n = c < 0x80 ? 1 : (c & 0xE0) == 0xC0 ? 2 : (c & 0xF0) == 0xE0 ? 3 : (c & 0xF8) == 0xF0 ? 4 : 0;
  if (n == 0 || i + n > s.size()) return 0;
  // Keeps the payload bits of the lead byte; each continuation byte then adds six. E2 82 AC gives
  // 0x2, then 0x82, then 0x20AC.
  unsigned cp = n == 1 ? c : n == 2 ? (c & 0x1F) : n == 3 ? (c & 0x0F) : (c & 0x07);
  for (std::size_t k = 1; k < n; ++k) {
    const unsigned char d = static_cast<unsigned char>(s[i + k]);
    if ((d & 0xC0) != 0x80) return 0;
    cp = (cp << 6) | (d & 0x3F);
  }
  // Refuses overlong forms (C0 80 would decode to 0), surrogates and values past U+10FFFF, which
  // are not valid UTF-8 even though their bit patterns fit.
  if ((n == 2 && cp < 0x80) || (n == 3 && cp < 0x800) || (n == 4 && cp < 0x10000) || cp > 0x10FFFF ||
      (cp >= 0xD800 && cp <= 0xDFFF)) {
    return 0;
  }
  return n;
}

std::string NowText() {
  const auto now = std::chrono::system_clock::now();
  const std::time_t secs = std::chrono::system_clock::to_time_t(now);
  // Taken from the same `now` as the seconds, so both parts of the stamp describe one instant.
  const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000;
  std::tm tm{};
  gmtime_r(&secs, &tm);
  char text[64];
  std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d.%03dZ", tm.tm_year + 1900, tm.tm_mon + 1,
                tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec, static_cast<int>(ms));
  return text;
}

}  // namespace

std::string JsonString(std::string_view s) {
  std::string out = "\"";
  for (std::size_t i = 0; i < s.size();) {
    const std::size_t n = Utf8Length(s, i);
    if (n == 0) {
      out += "\xEF\xBF\xBD";
      // Skips just one byte, so a valid sequence right after a bad byte is still kept.
      ++i;
      continue;
    }
    const unsigned char c = static_cast<unsigned char>(s[i]);
    if (n == 1 && (c < 0x20 || c == '"' || c == '\\' || c == 0x7F)) {
      switch (c) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        default: {
          char esc[8];
          std::snprintf(esc, sizeof esc, "\\u%04x", c);
          out += esc;
        }
      }
    } else {
      out.append(s.substr(i, n));
    }
    i += n;
  }
  return out + "\"";
}

std::string JsonLog::Format(std::string_view ts, std::string_view level, std::string_view event,
                            std::initializer_list<LogField> fields, std::uint64_t dropped) {
  std::string line = "{\"ts\":" + JsonString(ts) + ",\"level\":" + JsonString(level) + ",\"event\":" + JsonString(event);
  for (const LogField& f : fields) {
    line += "," + JsonString(f.key) + ":";
    if (auto* s = std::get_if<std::string_view>(&f.value)) {
      line += JsonString(*s);
    } else if (auto* i = std::get_if<std::int64_t>(&f.value)) {
      line += std::to_string(*i);
    } else if (auto* d = std::get_if<double>(&f.value)) {
      // JSON has no NaN or infinity, so those become null. Finite values keep six significant
      // digits: 1234567.0 prints as 1.23457e+06.
      if (std::isfinite(*d)) {
        char text[32];
        std::snprintf(text, sizeof text, "%.6g", *d);
        line += text;
      } else {
        line += "null";
      }
    } else {
      line += std::get<bool>(f.value) ? "true" : "false";
    }
  }
  if (dropped) line += ",\"dropped\":" + std::to_string(dropped);
  return line + "}\n";
}

// The burst is raised to at least 1, since a smaller bucket could never hold the whole token a
// line costs. The bucket starts full.
JsonLog::JsonLog(std::FILE* out, double perSecond, double burst, std::function<double()> clock)
    : out_(out), perSecond_(perSecond), burst_(std::max(1.0, burst)), clock_(std::move(clock)), tokens_(burst_) {
  if (!clock_) {
    clock_ = [] { return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count(); };
  }
}

bool JsonLog::Write(std::string_view level, std::string_view event, std::initializer_list<LogField> fields) {
  std::lock_guard lock(mutex_);
  const double now = clock_();
  // Refills for the time since the last call, up to the burst: at 20 per second, 0.05 s earns one
  // line. A negative `at_` means no call has come yet.
  if (at_ >= 0 && now > at_) tokens_ = std::min(burst_, tokens_ + (now - at_) * perSecond_);
  // Moves on for refused calls too, as their time is already credited, and never back, so a clock
  // that steps back cannot earn the same time twice.
  if (at_ < 0 || now > at_) at_ = now;
  if (tokens_ < 1) {
    ++dropped_;
    ++droppedSinceLine_;
    return false;
  }
  tokens_ -= 1;
  const std::string line = Format(NowText(), level, event, fields, droppedSinceLine_);
  // Starts a new count for the next line: after three refusals one line carries "dropped":3, while
  // `dropped_` keeps the running total.
  droppedSinceLine_ = 0;
  ++written_;
  std::fwrite(line.data(), 1, line.size(), out_);
  std::fflush(out_);
  return true;
}

std::uint64_t JsonLog::dropped() const {
  std::lock_guard lock(mutex_);
  return dropped_;
}

std::uint64_t JsonLog::written() const {
  std::lock_guard lock(mutex_);
  return written_;
}

}  // namespace scramble::ops
