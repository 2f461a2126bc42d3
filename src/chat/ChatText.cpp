/*
 * Text helpers without state for chat lines and the stored log. Each takes text and returns a new
 * string, so a caller can chain them.
 */
#include "chat/ChatText.h"

#include "platform/utf8.h"

namespace scramble::chat {

namespace {
constexpr std::string_view kReplacement = "\xEF\xBF\xBD";  // U+FFFD
}  // namespace

std::string CleanLine(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t pos = 0; pos < text.size();) {
    char32_t cp = 0;
    const std::size_t length = utf8::Decode(text, pos, cp);
    // A zero length marks bytes that do not decode; stepping one byte keeps the loop moving and
    // picks up again at the next good character.
    if (length == 0) {
      out.append(kReplacement);
      ++pos;
      continue;
    }
    if (!utf8::IsControl(cp)) out.append(text.substr(pos, length));
    pos += length;
  }
  return out;
}

std::string WithoutSpaces(std::string_view text) {
  std::string out;
  for (char c : text) {
    if (c != ' ') out.push_back(c);
  }
  return out;
}

// Counts line feeds from the end: "\na\nb\nc" with 2 becomes "\nb\nc", still starting with a line
// feed.
std::string KeepNewestLines(std::string log, std::size_t maxLines) {
  if (maxLines == 0) return "";
  std::size_t seen = 0;
  for (std::size_t pos = log.size(); pos-- > 0;) {
    if (log[pos] != '\n') continue;
    if (++seen == maxLines) {
      if (pos > 0) log.erase(0, pos);
      return log;
    }
  }
  return log;
}

}  // namespace scramble::chat
