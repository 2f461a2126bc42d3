/*
 * Draws room codes and checks typed ones against the same alphabet and length, so a code from Make
 * passes Normalise unchanged.
 */
#include "match/PrivateRoomCode.h"

#include "platform/app.h"

namespace scramble {

std::string PrivateRoomCode::Make() {
  std::string code;
  for (std::size_t i = 0; i < kLength; ++i) {
    code += kAlphabet[static_cast<std::size_t>(Random::Range(0, static_cast<int>(kAlphabet.size())))];
  }
  return code;
}

std::optional<std::string> PrivateRoomCode::Normalise(std::string_view typed) {
  std::string code;
  for (char ch : typed) {
    if (ch == ' ' || ch == '-' || ch == '\t') continue;
    // Must precede the look-up, as the alphabet holds capitals only: "ab-c2 3d" gives "ABC23D".
    if (ch >= 'a' && ch <= 'z') ch = static_cast<char>(ch - 'a' + 'A');
    if (kAlphabet.find(ch) == std::string_view::npos) return std::nullopt;
    code += ch;
    if (code.size() > kLength) return std::nullopt;
  }
  // Only too-short input, including empty, still fails here.
  if (code.size() != kLength) return std::nullopt;
  return code;
}

}  // namespace scramble
