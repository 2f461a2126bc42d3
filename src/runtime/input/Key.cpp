/*
 * Converts keys to their names and back through one table whose position is the key's numeric
 * value, so its order must match the Key enum.
 */
#include "platform/touch/Key.h"

#include <array>

namespace scramble {

namespace {
constexpr std::array<std::string_view, kKeyCount> kNames = {
    "None", "Space", "Return", "Escape", "Backspace", "Tab", "LeftShift", "RightShift", "LeftControl",
    "RightControl", "UpArrow", "DownArrow", "LeftArrow", "RightArrow",
    "A", "B", "C", "D", "E", "F", "G", "H", "I", "J", "K", "L", "M", "N", "O", "P", "Q", "R", "S",
    "T", "U", "V", "W", "X", "Y", "Z",
    "Alpha0", "Alpha1", "Alpha2", "Alpha3", "Alpha4", "Alpha5", "Alpha6", "Alpha7", "Alpha8", "Alpha9",
};
}  // namespace

std::string_view KeyName(Key key) {
  auto i = static_cast<std::size_t>(key);
  return i < kNames.size() ? kNames[i] : kNames[0];
}

Key KeyFromName(std::string_view name) {
  // Starts at 1 because index 0 is also what an unknown name gives; matching is exact, so "space"
  // finds nothing.
  for (std::size_t i = 1; i < kNames.size(); ++i) {
    if (kNames[i] == name) return static_cast<Key>(i);
  }
  return Key::None;
}

}  // namespace scramble
