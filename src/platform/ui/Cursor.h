#pragma once
/// `Cursor`: the pointer cursor's visibility and lock, per world. The windowed client applies
/// them to its window; a new world shows an unlocked cursor.

#include <cstdint>

namespace scramble {

enum class CursorLockMode : std::uint8_t {
  None,      ///< moves freely
  Locked,    ///< held at the centre of the window (look control)
  Confined,  ///< kept inside the window
};

struct Cursor {
  static bool visible();
  static void SetVisible(bool visible);
  static CursorLockMode lockState();
  static void SetLockState(CursorLockMode mode);
};

}  // namespace scramble
