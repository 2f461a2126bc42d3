#pragma once
/// `RenderSettings`: the current world's sky and fog.
///
/// One set per world, kept across scene loads: a scene that wants its own sky or fog sets it
/// when it is built (or from a component's Awake), as the pause menu does with fog at every start.

#include "platform/math.h"
#include "platform/rendering/Material.h"

#include <optional>

namespace scramble {

struct RenderSettings {
  /// The sky material, or none (the cameras clear to their background colour).
  static const std::optional<Material>& skybox();
  static void SetSkybox(std::optional<Material> sky);

  /// Whether distance fog is drawn.
  static bool fog();
  static void SetFog(bool on);
  static Color fogColor();
  static void SetFogColor(const Color& color);
  /// Exponential-squared fog density per metre; negative or non-finite values are refused
  /// with an error log line.
  static float fogDensity();
  static void SetFogDensity(float density);
};

}  // namespace scramble
