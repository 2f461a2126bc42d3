#pragma once
/// `Image`: a picture widget showing a sprite, tinted by a colour.

#include "platform/engine/Component.h"
#include "platform/math.h"

#include <optional>
#include <string>

namespace scramble {

/// A picture asset, by resource name.
struct Sprite {
  std::string name;
  friend bool operator==(const Sprite&, const Sprite&) = default;
};

class Image : public Component {
 public:
  std::optional<Sprite> sprite;  ///< none: a plain rectangle in `color`
  Color color;
};

}  // namespace scramble
