#pragma once
// The per-world rendering settings behind RenderSettings and QualitySettings.

#include "platform/engine.h"
#include "platform/rendering.h"

#include <optional>
#include <vector>

namespace scramble {

class RenderState final : public WorldService {
 public:
  explicit RenderState(World&);
  static RenderState& Current();

  std::optional<Material> skybox;
  bool fog = false;
  Color fogColor{0.5f, 0.5f, 0.5f, 1};
  float fogDensity = 0.01f;

  std::vector<QualityLevel> levels;
  int level = 0;
  QualityLevel inForce;
};

}  // namespace scramble
