/*
 * Walks text one UTF-8 sequence at a time: the functions that clean, cut and test text share one
 * decoder, whose result of 0 marks a bad byte, and each caller decides what that byte means. Space
 * removal and log trimming work on plain bytes, since ASCII values never occur inside a multi-byte
 * sequence. Nothing here keeps state between calls.
 */
#include "chat/ChatText.h"

#include <cstdint>

namespace scramble::chat {

namespace {

constexpr std::string_view kReplacement = "\xEF\xBF\xBD";  // U+FFFD

/// Length of the valid UTF-8 sequence at `pos` and its code point, or 0 when it is not one.
std::size_t Decode(std::string_view s, std::size_t pos, char32_t& cp) {
  const auto byte = [&](std::size_t i) { return static_cast<std::uint8_t>(s[i]); };
  const std::uint8_t b0 = byte(pos);
  std::size_t length = 0;
  char32_t min = 0;
  if (b0 < 0x80) {
    cp = b0;
    return 1;
  } else if ((b0 & 0xE0) == 0xC0) {
    length = 2, cp = b0 & 0x1F, min = 0x80;
  } else if ((b0 & 0xF0) == 0xE0) {
    length = 3, cp = b0 & 0x0F, min = 0x800;
  } else if ((b0 & 0xF8) == 0xF0) {
    length = 4, cp = b0 & 0x07, min = 0x10000;
  } else {
    return 0;
  }
  if (pos + length > s.size()) return 0;
  for (std::size_t i = 1; i < length; ++i) {
    if ((byte(pos + i) & 0xC0) != 0x80) return 0;
    // Each continuation byte adds six bits: E2 82 AC starts as 2, becomes 0x82, then 0x20AC.
    cp = (cp << 6) | (byte(pos + i) & 0x3F);
  }
  // `min` rejects overlong forms: C0 80 decodes to 0, below the 0x80 that two bytes must reach.
  if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0;
  return length;
}

bool IsControl(char32_t cp) { return cp < 0x20 || (cp >= 0x7F && cp < 0xA0); }

}  // namespace

std::string CleanLine(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t pos = 0; pos < text.size();) {
    char32_t cp = 0;
    const std::size_t length = Decode(text, pos, cp);
    if (length == 0) {
      out.append(kReplacement);
      // Moving on by a single byte lets a valid character right after a bad one survive.
      ++pos;
      continue;
    }
    if (!IsControl(cp)) out.append(text.substr(pos, length));
    pos += length;
  }
  return out;
}

std::string CutToCharacters(std::string_view text, std::size_t maxCharacters) {
  std::size_t pos = 0;
  for (std::size_t count = 0; pos < text.size() && count < maxCharacters; ++count) {
    char32_t cp = 0;
    const std::size_t length = Decode(text, pos, cp);
    // A bad byte counts as one character, so the loop always advances.
    pos += length == 0 ? 1 : length;
  }
  return std::string(text.substr(0, pos));
}

bool IsBlank(std::string_view text) {
  for (std::size_t pos = 0; pos < text.size();) {
    char32_t cp = 0;
    const std::size_t length = Decode(text, pos, cp);
    if (length == 0) return false;
    const bool space = cp == ' ' || (cp >= '\t' && cp <= '\r') || cp == 0xA0;
    if (!space) return false;
    pos += length;
  }
  return true;
}

std::string WithoutSpaces(std::string_view text) {
  std::string out;
  for (char c : text) {
    if (c != ' ') out.push_back(c);
  }
  return out;
}

std::string KeepNewestLines(std::string log, std::size_t maxLines) {
  if (maxLines == 0) return "";
  std::size_t seen = 0;
  for (std::size_t pos = log.size(); pos-- > 0;) {
    if (log[pos] != '\n') continue;
    if (++seen == maxLines) {
      // With `maxLines` 2, "\na\nb\nc" is cut at the line feed before b, leaving "\nb\nc".
      if (pos > 0) log.erase(0, pos);
      return log;
    }
  }
  return log;
}

}  // namespace scramble::chat
