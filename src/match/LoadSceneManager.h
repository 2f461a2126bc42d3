#pragma once
/// `LoadSceneManager`: loads a scene by name, for buttons whose scene name is set in the scene.

#include "platform/engine.h"

#include <string>

namespace scramble {

class LoadSceneManager : public Component {
 public:
  /// Loads `scenename` with the engine's scene load (at the start of the next frame).
  void LoadSceneName(std::string scenename);

  const MethodTable* Methods() const override;
};

}  // namespace scramble
