#pragma once
/// `MoveTexture`: scrolls the main texture of its object's own material by `move` per second.

#include "platform/engine.h"

namespace scramble {

class MeshRenderer;

class MoveTexture : public Component {
 public:
  Vector2 move{0, 1};        ///< editor-set: texture offset per second
  Ref<MeshRenderer> mr;      ///< the object's renderer, found when created

  void Awake() override;
  void Update() override;
};

}  // namespace scramble
