/*
 * Derives a three-colour sky from the scene's sky colour, the map's surfaces and the fog, then
 * samples it by the height of a view direction.
 */
#include "client/SkyLook.h"

#include <glm/geometric.hpp>

#include <algorithm>

namespace scramble::client {

namespace {
float Smooth(float edge0, float edge1, float x) {
  // `edge0` and `edge1` must differ, or this divides by zero.
  const float t = std::clamp((x - edge0) / (edge1 - edge0), 0.0f, 1.0f);
  return t * t * (3 - 2 * t);
}
}  // namespace

std::optional<Color> MapTint(const std::vector<DrawItem>& items) {
  float r = 0, g = 0, b = 0, weight = 0;
  for (const DrawItem& item : items) {
    // Figures, small items and see-through surfaces would pull the tint away from the map's own
    // colours.
    if (item.surface == Surface::Figure || item.largest < 2 || item.color.a < 0.99f) continue;
    // Squared, so area counts: a 10 m floor weighs 100, a 2 m plate 4.
    const float w = item.largest * item.largest;
    r += item.color.r * w;
    g += item.color.g * w;
    b += item.color.b * w;
    weight += w;
  }
  if (weight <= 0) return std::nullopt;
  return Color{r / weight, g / weight, b / weight, 1};
}

SkyGradient MakeSky(const Color& top, const std::optional<Color>& tint, const std::optional<Color>& fog) {
  SkyGradient sky;
  sky.top = Color{top.r, top.g, top.b, 1};
  Color horizon = Lerp(sky.top, Color{1, 1, 1, 1}, 0.55f);
  // The map's colours, paled, on the horizon: each map sits in a sky of its own.
  if (tint) horizon = Lerp(horizon, Lerp(*tint, Color{1, 1, 1, 1}, 0.35f), 0.45f);
  // Fog replaces the blend above, tint included; `below` is then derived from it.
  if (fog) horizon = Color{fog->r, fog->g, fog->b, 1};
  sky.horizon = horizon;
  sky.below = Lerp(horizon, Color{0.08f, 0.1f, 0.18f, 1}, 0.55f);
  return sky;
}

Color SkyColour(const SkyGradient& sky, const glm::vec3& direction) {
  const float length = glm::length(direction);
  // A zero direction has no height and gets the horizon colour.
  const float up = length > 0 ? direction.y / length : 0;
  if (up >= 0) return Lerp(sky.horizon, sky.top, Smooth(0, 0.25f, up));
  return Lerp(sky.horizon, sky.below, Smooth(0, 0.5f, -up));
}

}  // namespace scramble::client
