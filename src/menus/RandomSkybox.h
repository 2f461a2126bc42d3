#pragma once
/// `RandomSkybox`: at its first frame makes one of `skyBox`, drawn at random, the scene's sky.

#include "platform/engine.h"
#include "platform/rendering.h"

#include <vector>

namespace scramble {

class RandomSkybox : public Component {
 public:
  /// Editor values: at least one sky material.
  std::vector<Material> skyBox;

  void Start() override;
};

}  // namespace scramble
