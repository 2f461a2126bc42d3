#pragma once
/// The sky the 3D view draws behind everything: a gradient from the scene's sky colour overhead
/// to a horizon of the map's own colours, and a deeper shade of it below the horizon, where a
/// fall off the map goes. Without a map (the menus) the horizon is the sky colour paled.

#include "client/DrawList.h"
#include "platform/math.h"

#include <glm/vec3.hpp>

#include <optional>
#include <vector>

namespace scramble::client {

struct SkyGradient {
  Color top;      ///< from a quarter of the way up
  Color horizon;  ///< level with the eye
  Color below;    ///< half-way down and lower
};

/// The map's tint: the mean colour of its large surfaces (floors, plates, walls), weighted by
/// their size, or none when `items` holds no surface of 2 m or more.
std::optional<Color> MapTint(const std::vector<DrawItem>& items);

/// The gradient for a sky colour `top`; `tint` is the map's, `fog` the fog's colour when fog is on
/// (the horizon melts into it).
SkyGradient MakeSky(const Color& top, const std::optional<Color>& tint, const std::optional<Color>& fog);

/// The sky's colour looking along `direction` (any length); the sky shader draws the same.
Color SkyColour(const SkyGradient& sky, const glm::vec3& direction);

}  // namespace scramble::client
