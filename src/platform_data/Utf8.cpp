/*
 * Decodes, encodes and measures UTF-8 on top of one strict decoder. Next turns the decoder's
 * failures into one-byte steps, and counting, cutting and sanitizing walk the text through it, so
 * they agree on where characters begin. The validity and blank tests call the decoder directly,
 * since they must see a failure as such.
 */
#include "platform/utf8.h"

namespace scramble::utf8 {

std::size_t Decode(std::string_view text, std::size_t pos, char32_t& c) {
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
  const unsigned char lead = byte(pos);
  if (lead < 0x80) {
    c = lead;
    return 1;
  }
  std::size_t length = 0;
  char32_t value = 0;
  // The smallest code point that needs this length; anything lower is an overlong form, such as C0
  // 80, which would decode to 0.
  char32_t minimum = 0;
  if ((lead & 0xE0) == 0xC0) {
    length = 2, value = lead & 0x1F, minimum = 0x80;
  } else if ((lead & 0xF0) == 0xE0) {
    length = 3, value = lead & 0x0F, minimum = 0x800;
  } else if ((lead & 0xF8) == 0xF0) {
    length = 4, value = lead & 0x07, minimum = 0x10000;
  } else {
    return 0;
  }
  // Written as a subtraction from the size, which cannot wrap while `pos` is inside the text.
  if (length > text.size() - pos) return 0;
  for (std::size_t i = 1; i < length; ++i) {
    const unsigned char b = byte(pos + i);
    if ((b & 0xC0) != 0x80) return 0;
    // Each continuation byte adds six bits: C3 A9 starts with 3 and becomes 3 * 64 + 41 = 233,
    // which is U+00E9.
    value = (value << 6) | (b & 0x3F);
  }
  if (value < minimum || (value >= 0xD800 && value <= 0xDFFF) || value > 0x10FFFF) return 0;
  // Set only on success, so a failed call leaves the caller's `c` as it was.
  c = value;
  return length;
}

char32_t Next(std::string_view text, std::size_t& pos) {
  char32_t c = 0;
  const std::size_t length = Decode(text, pos, c);
  if (length == 0) {
    ++pos;
    return kReplacement;
  }
  pos += length;
  return c;
}

void Append(std::string& out, char32_t c) {
  if ((c >= 0xD800 && c <= 0xDFFF) || c > 0x10FFFF) c = kReplacement;
  if (c < 0x80) {
    out.push_back(static_cast<char>(c));
  } else if (c < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (c >> 6)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else if (c < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (c >> 12)));
    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (c >> 18)));
    out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  }
}

bool IsValid(std::string_view text) {
  char32_t c = 0;
  for (std::size_t pos = 0; pos < text.size();) {
    // Next would not do here: it returns U+FFFD both for a malformed byte and for a properly
    // encoded U+FFFD.
    const std::size_t length = Decode(text, pos, c);
    if (length == 0) return false;
    pos += length;
  }
  return true;
}

std::string Sanitize(std::string_view text) {
  std::string out;
  // Only a starting size: a malformed byte grows to the three bytes of U+FFFD.
  out.reserve(text.size());
  for (std::size_t pos = 0; pos < text.size();) Append(out, Next(text, pos));
  return out;
}

std::size_t Length(std::string_view text) {
  std::size_t n = 0;
  for (std::size_t pos = 0; pos < text.size(); ++n) Next(text, pos);
  return n;
}

std::string_view Prefix(std::string_view text, std::size_t count) {
  std::size_t pos = 0;
  for (std::size_t n = 0; n < count && pos < text.size(); ++n) Next(text, pos);
  // A view into the caller's text, valid only as long as that text is.
  return text.substr(0, pos);
}

void Truncate(std::string& text, std::size_t count) { text.resize(Prefix(text, count).size()); }

void PopBack(std::string& text) {
  if (text.empty()) return;
  // Walk forward to find where the last character begins: walking backwards over
  // continuation bytes would split a malformed run differently from Next().
  std::size_t pos = 0, last = 0;
  while (pos < text.size()) {
    last = pos;
    Next(text, pos);
  }
  // For the cut-short sequence E2 82 each byte is its own character, so only 82 goes.
  text.resize(last);
}

bool IsSpace(char32_t c) { return c == ' ' || (c >= '\t' && c <= '\r') || c == 0xA0; }

// The range stops just short of U+00A0, which counts as white space instead. Tab and line feed are
// both control and space.
bool IsControl(char32_t c) { return c < 0x20 || (c >= 0x7F && c < 0xA0); }

bool IsBlank(std::string_view text) {
  char32_t c = 0;
  for (std::size_t pos = 0; pos < text.size();) {
    const std::size_t length = Decode(text, pos, c);
    if (length == 0 || !IsSpace(c)) return false;
    pos += length;
  }
  return true;
}

}  // namespace scramble::utf8
