/*
 * Checks player names and builds numbered ones, counting lengths in code points rather than bytes.
 * Problems come back as short messages, and an empty result means the name is acceptable.
 */
#include "platform/nickname.h"

#include "platform/utf8.h"

#include <algorithm>

namespace scramble::nickname {

std::string_view FormProblem(std::string_view name) {
  std::size_t characters = 0;
  char32_t c = 0;
  for (std::size_t pos = 0; pos < name.size(); ++characters) {
    const std::size_t length = utf8::Decode(name, pos, c);
    if (length == 0) return "not valid UTF-8";
    if (utf8::IsControl(c)) return "a control character";
    pos += length;
  }
  if (characters > kMaxCharacters) return "more than 12 characters";
  return {};
}

std::string_view Problem(std::string_view name) {
  // Form goes first, so the tests below see only valid text without control characters.
  if (const std::string_view form = FormProblem(name); !form.empty()) return form;
  if (utf8::IsBlank(name)) return "empty or only white space";
  if (utf8::Length(name) < kMinCharacters) return "fewer than 3 characters";
  return {};
}

std::string Numbered(std::string_view prefix, unsigned number) {
  std::string digits = std::to_string(number);
  // The prefix gives way to the digits: with a limit of 12, number 42 leaves it 10 characters. The
  // min keeps the unsigned subtraction from wrapping.
  const std::string_view kept = utf8::Prefix(prefix, kMaxCharacters - std::min(digits.size(), kMaxCharacters));
  const std::size_t characters = utf8::Length(kept) + digits.size();
  // With a minimum of 3, an empty prefix and number 5 give "005".
  if (characters < kMinCharacters) digits.insert(0, kMinCharacters - characters, '0');
  return std::string(kept) + digits;
}

}  // namespace scramble::nickname
