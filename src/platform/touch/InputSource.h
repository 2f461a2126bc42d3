#pragma once
/// `InputSource`: something that reports keys and axes to a world's touch controls.

#include "platform/keys.h"

#include <bitset>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace scramble {

/// Key codes below this are tracked; the key enum is far smaller.
inline constexpr int kMaxKeyCodes = 256;
/// A real key that input can report (not None, within the tracked range).
constexpr bool IsTrackedKey(KeyCode key) {
  return key != KeyCode::None && static_cast<int>(key) < kMaxKeyCodes;
}

/// What the sources report for one frame. Several sources add up: a key is held if any source
/// holds it, an axis takes the value of largest magnitude.
class InputFrame {
 public:
  /// The key is held now.
  void Hold(KeyCode key);
  /// The key went down and up again since the last frame (it reads as down this frame and up
  /// the next).
  void Tap(KeyCode key);
  /// The raw value of a named axis, usually -1..1 ("Horizontal", "Vertical", ...). Non-finite
  /// values are ignored.
  void SetAxis(std::string_view name, float value);

  bool held(KeyCode key) const;
  bool tapped(KeyCode key) const;
  /// All keys at once, by key code (never KeyCode::None).
  const std::bitset<kMaxKeyCodes>& heldKeys() const { return held_; }
  const std::bitset<kMaxKeyCodes>& tappedKeys() const { return tapped_; }
  /// 0 for an axis nobody reported.
  float axis(std::string_view name) const;
  const std::vector<std::pair<std::string, float>>& axes() const { return axes_; }
  void Clear();

 private:
  std::bitset<kMaxKeyCodes> held_;
  std::bitset<kMaxKeyCodes> tapped_;
  std::vector<std::pair<std::string, float>> axes_;
};

class InputSource {
 public:
  virtual ~InputSource() = default;
  /// Called once at the start of every frame of the world the source is plugged into.
  virtual void Poll(InputFrame& frame) = 0;
};

}  // namespace scramble
