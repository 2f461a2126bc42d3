/*
 * Sets up RenderState with the default quality levels and gives access to the current world's
 * skybox and fog. The getters and setters reach the state through RenderState::Current(), so a
 * change applies to the world that is current at the time of the call.
 */
#include "platform/rendering/RenderSettings.h"

#include "platform/app.h"
#include "runtime/present/RenderState.h"

#include <cmath>
#include <string>

namespace scramble {

// The list must be filled before the body indexes it. inForce is a copy of the level, so later
// changes to single settings leave the list intact.
RenderState::RenderState(World&) : levels(QualitySettings::DefaultLevels()) {
  level = 2;
  inForce = levels[level];
}

RenderState& RenderState::Current() { return World::Current().Service<RenderState>(); }

const std::optional<Material>& RenderSettings::skybox() { return RenderState::Current().skybox; }
void RenderSettings::SetSkybox(std::optional<Material> sky) {
  RenderState::Current().skybox = std::move(sky);
}
bool RenderSettings::fog() { return RenderState::Current().fog; }
void RenderSettings::SetFog(bool on) { RenderState::Current().fog = on; }
Color RenderSettings::fogColor() { return RenderState::Current().fogColor; }
void RenderSettings::SetFogColor(const Color& color) { RenderState::Current().fogColor = color; }
float RenderSettings::fogDensity() { return RenderState::Current().fogDensity; }
void RenderSettings::SetFogDensity(float density) {
  // NaN compares false with 0 and would slip past the second test alone, as would positive
  // infinity.
  if (!std::isfinite(density) || density < 0) {
    Debug::LogError("RenderSettings: fog density must be a finite value >= 0, got " +
                    std::to_string(density) + "; keeping " +
                    std::to_string(RenderState::Current().fogDensity));
    return;
  }
  RenderState::Current().fogDensity = density;
}

}  // namespace scramble
