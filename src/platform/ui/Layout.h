#pragma once
/// Screen rectangles and text alignment, in pixels from the top-left corner of the screen.

#include "platform/math.h"

#include <cstdint>

namespace scramble {

struct Rect {
  float x = 0, y = 0, width = 0, height = 0;

  /// Whether `point` lies inside (left and top edges included, right and bottom excluded).
  bool Contains(const Vector2& point) const {
    return point.x >= x && point.x < x + width && point.y >= y && point.y < y + height;
  }
  friend bool operator==(const Rect&, const Rect&) = default;
};

enum class TextAnchor : std::uint8_t {
  UpperLeft, UpperCenter, UpperRight,
  MiddleLeft, MiddleCenter, MiddleRight,
  LowerLeft, LowerCenter, LowerRight,
};

}  // namespace scramble
