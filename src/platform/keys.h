#pragma once
/// Keyboard keys, shared by the touch-controls layer and the immediate-mode interface.
///
/// The names follow the keys of a desktop keyboard; on-screen buttons are bound to these keys
/// too, so game code never needs to know which device produced a key.

#include <cstdint>
#include <string_view>

namespace scramble {

enum class KeyCode : std::uint16_t {
  None = 0,
  Backspace,
  Tab,
  Return,
  Escape,
  Space,
  Delete,
  UpArrow,
  DownArrow,
  LeftArrow,
  RightArrow,
  LeftShift,
  RightShift,
  LeftControl,
  RightControl,
  LeftAlt,
  RightAlt,
  Alpha0, Alpha1, Alpha2, Alpha3, Alpha4, Alpha5, Alpha6, Alpha7, Alpha8, Alpha9,
  A, B, C, D, E, F, G, H, I, J, K, L, M, N, O, P, Q, R, S, T, U, V, W, X, Y, Z,
  F1, F2, F3, F4, F5, F6, F7, F8, F9, F10, F11, F12,
  Mouse0,  ///< primary pointer button
  Mouse1,
  Mouse2,
};

/// "Return", "T", "Alpha3": the key's name as written above; "" for values outside the enum.
std::string_view KeyName(KeyCode key);

/// The key of a name as written above (exact match), or KeyCode::None.
KeyCode KeyFromName(std::string_view name);

}  // namespace scramble
