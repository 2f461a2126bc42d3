#pragma once
/// `LoadSkin`: dresses an avatar, on every peer, in the skin its owner chose.
///
/// When the avatar is created it reads the owner's player property "s" (an int skin id) and
/// attaches the model "CharacterModels/" + `resourceNames[id]` under `holder`. The model's
/// animation controller becomes the avatar's `PlayerNetManager.animator`. A missing property,
/// a value that is not an int, or an id outside the list leaves the avatar without a model.

#include "platform/engine.h"

#include <string>
#include <vector>

namespace scramble {

class LoadSkin : public Component {
 public:
  /// Editor-set: where the skin model is attached.
  Ref<Object> holder;
  /// Editor-set: the model name of each skin id, in the common skin order.
  std::vector<std::string> resourceNames;

  static constexpr const char* kModelsFolder = "CharacterModels/";

  void Awake() override;
  /// Attaches the model of skin `id`; an id outside `resourceNames` loads nothing.
  void LoadSkinWithID(int id);
};

}  // namespace scramble
