#pragma once
/// `Material`: how a surface looks: a colour, a main texture and its offset and scale.
///
/// Materials are plain values. An editor field of type `Material` is the shared asset; a
/// renderer always holds its own copy (its material instance), so changing the colour or the
/// texture offset of one renderer never changes another one that started from the same asset.

#include "platform/math.h"

#include <string>

namespace scramble {

struct Material {
  std::string name;         ///< asset name, for the windowed client and for logs
  Color color;              ///< tint, white by default
  std::string mainTexture;  ///< texture resource name; "" for none
  Vector2 mainTextureOffset{0, 0};  ///< in texture widths; the texture repeats
  Vector2 mainTextureScale{1, 1};

  friend bool operator==(const Material&, const Material&) = default;
};

}  // namespace scramble
