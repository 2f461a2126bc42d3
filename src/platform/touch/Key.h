#pragma once
/// `Key`: the keys that input sources report and the game asks about.

#include <cstdint>
#include <string_view>

namespace scramble {

enum class Key : std::uint8_t {
  None,
  Space, Return, Escape, Backspace, Tab, LeftShift, RightShift, LeftControl, RightControl,
  UpArrow, DownArrow, LeftArrow, RightArrow,
  A, B, C, D, E, F, G, H, I, J, K, L, M, N, O, P, Q, R, S, T, U, V, W, X, Y, Z,
  Alpha0, Alpha1, Alpha2, Alpha3, Alpha4, Alpha5, Alpha6, Alpha7, Alpha8, Alpha9,
  Count,
};

inline constexpr int kKeyCount = static_cast<int>(Key::Count);

/// "Space", "Return", "T", "Alpha1", ... ("None" for anything out of range).
std::string_view KeyName(Key key);
/// The key of a name as KeyName writes it; Key::None for an unknown name.
Key KeyFromName(std::string_view name);

}  // namespace scramble
