/*
 * Decodes and encodes UTF-8 one code point at a time. Sanitize(), Length(), Truncate() and
 * PopBack() all step through Next(), so they agree on where a character begins even in malformed
 * bytes. Their loops end because Next() advances by at least one byte on every path.
 */
#include "runtime/present/Utf8.h"

namespace scramble::utf8 {

char32_t Next(std::string_view text, std::size_t& pos) {
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
  const unsigned char lead = byte(pos);
  if (lead < 0x80) {
    ++pos;
    return lead;
  }
  int extra = 0;
  char32_t c = 0;
  char32_t minimum = 0;
  if ((lead & 0xE0) == 0xC0) {
    extra = 1, c = lead & 0x1F, minimum = 0x80;
  } else if ((lead & 0xF0) == 0xE0) {
    extra = 2, c = lead & 0x0F, minimum = 0x800;
  } else if ((lead & 0xF8) == 0xF0) {
    extra = 3, c = lead & 0x07, minimum = 0x10000;
  } else {
    ++pos;
    return kReplacement;
  }
  // pos + extra is the index of the last continuation byte, so a sequence cut off by the end of
  // the text stops here, before byte() could read past it.
  if (pos + extra >= text.size()) {
    ++pos;
    return kReplacement;
  }
  for (int i = 1; i <= extra; ++i) {
    const unsigned char b = byte(pos + i);
    if ((b & 0xC0) != 0x80) {
      // Only the lead is skipped, since b may itself start a valid character: C3 41 gives U+FFFD,
      // then 'A'.
      ++pos;
      return kReplacement;
    }
    // Each continuation byte adds six low bits: E2 82 AC goes from 0x2 to 0x82 to 0x20AC.
    c = (c << 6) | (b & 0x3F);
  }
  // Overlong forms, surrogates and values past the Unicode range are malformed too: accepting
  // them would let two different byte strings show as the same text.
  if (c < minimum || (c >= 0xD800 && c <= 0xDFFF) || c > 0x10FFFF) {
    ++pos;
    return kReplacement;
  }
  pos += extra + 1;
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

std::string Sanitize(std::string_view text) {
  std::string out;
  // A first guess, not a bound: one malformed byte becomes the three bytes of U+FFFD.
  out.reserve(text.size());
  for (std::size_t pos = 0; pos < text.size();) Append(out, Next(text, pos));
  return out;
}

std::size_t Length(std::string_view text) {
  std::size_t n = 0;
  for (std::size_t pos = 0; pos < text.size(); ++n) Next(text, pos);
  return n;
}

void Truncate(std::string& text, std::size_t count) {
  std::size_t pos = 0;
  // A count beyond the text's length stops at the end, leaving the text whole.
  for (std::size_t n = 0; n < count && pos < text.size(); ++n) Next(text, pos);
  text.resize(pos);
}

void PopBack(std::string& text) {
  if (text.empty()) return;
  // Walk forward to find where the last code point begins: walking backwards over
  // continuation bytes would split a malformed run differently from Next().
  std::size_t pos = 0, last = 0;
  while (pos < text.size()) {
    last = pos;
    Next(text, pos);
  }
  text.resize(last);
}

}  // namespace scramble::utf8
