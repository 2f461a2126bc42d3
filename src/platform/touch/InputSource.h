#pragma once
/// `InputSource`: something that reports keys and axes to a world's touch controls.

#include "platform/touch/Key.h"

#include <bitset>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace scramble {

/// What the sources report for one frame. Several sources add up: a key is held if any source
/// holds it, an axis takes the value of largest magnitude.
class InputFrame {
 public:
  /// The key is held now.
  void Hold(Key key);
  /// The key went down and up again since the last frame (it reads as down this frame and up
  /// the next).
  void Tap(Key key);
  /// The raw value of a named axis, usually -1..1 ("Horizontal", "Vertical", ...). Non-finite
  /// values are ignored.
  void SetAxis(std::string_view name, float value);

  bool held(Key key) const;
  bool tapped(Key key) const;
  /// 0 for an axis nobody reported.
  float axis(std::string_view name) const;
  const std::vector<std::pair<std::string, float>>& axes() const { return axes_; }
  void Clear();

 private:
  std::bitset<kKeyCount> held_;
  std::bitset<kKeyCount> tapped_;
  std::vector<std::pair<std::string, float>> axes_;
};

class InputSource {
 public:
  virtual ~InputSource() = default;
  /// Called once at the start of every frame of the world the source is plugged into.
  virtual void Poll(InputFrame& frame) = 0;
};

}  // namespace scramble
