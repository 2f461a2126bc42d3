/*
 * Turns a url-encoded body into a map of decoded names and values. ParseForm cuts the body at each
 * &, then each pair at its first =, and only then has Decode resolve + and %-escapes, so an
 * escaped separator such as %26 stays data. Decoded text must pass the UTF-8 and control-character
 * checks before it enters the map. The first failure sets error and drops the fields read so far.
 */
#include "backend/FormFields.h"

#include "platform/utf8.h"

namespace scramble::backend {

namespace {

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

std::optional<std::string> Decode(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (c == '+') {
      out.push_back(' ');
    } else if (c == '%') {
      // Both digits must lie inside the text: for "%4", i + 2 equals the size of 2, so it is
      // refused.
      if (i + 2 >= text.size()) return std::nullopt;
      int hi = HexValue(text[i + 1]);
      int lo = HexValue(text[i + 2]);
      if (hi < 0 || lo < 0) return std::nullopt;
      out.push_back(static_cast<char>(hi * 16 + lo));
      i += 2;
    } else {
      out.push_back(c);
    }
  }
  return out;
}

bool HasControl(std::string_view text) {
  for (unsigned char c : text) {
    if (c < 0x20 || c == 0x7F) return true;
  }
  return false;
}

}  // namespace

std::optional<std::map<std::string, std::string>> ParseForm(std::string_view body, std::string& error) {
  std::map<std::string, std::string> fields;
  std::size_t start = 0;
  while (start <= body.size()) {
    std::size_t end = body.find('&', start);
    if (end == std::string_view::npos) end = body.size();
    std::string_view pair = body.substr(start, end - start);
    start = end + 1;
    // Empty pairs are skipped, so "a=1&&b=2&" gives two fields.
    if (pair.empty()) {
      if (end == body.size()) break;
      continue;
    }
    std::size_t eq = pair.find('=');
    // Without an =, eq is npos and the whole pair becomes the name, with an empty value.
    std::string_view rawName = pair.substr(0, eq);
    std::string_view rawValue = eq == std::string_view::npos ? std::string_view() : pair.substr(eq + 1);
    auto name = Decode(rawName);
    auto value = Decode(rawValue);
    if (!name || !value) {
      error = "the form has a broken %-escape";
      return std::nullopt;
    }
    if (!utf8::IsValid(*name) || !utf8::IsValid(*value)) {
      error = "the form is not valid UTF-8";
      return std::nullopt;
    }
    if (HasControl(*name) || HasControl(*value)) {
      error = "the form holds control characters";
      return std::nullopt;
    }
    if (!fields.emplace(std::move(*name), std::move(*value)).second) {
      error = "a field is given twice";
      return std::nullopt;
    }
    if (end == body.size()) break;
  }
  return fields;
}

}  // namespace scramble::backend
