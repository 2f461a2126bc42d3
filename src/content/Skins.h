#pragma once
/// The one skin order. A skin id is an index into this list, shared by the lobby's shop
/// previews, the avatar's skin models and the results scene's skin models; the model of skin i
/// is the template at "CharacterModels/" + kSkinNames[i]. Append new skins at the end: ids are
/// stored on devices ("CurrentSkin", "SkinUnlocked<id>") and sent to peers ("s").

#include <array>
#include <string>
#include <string_view>

namespace scramble::content {

inline constexpr std::array<std::string_view, 10> kSkinNames = {
    "Runner", "Ninja", "Astronaut", "Pirate", "Robot",
    "Knight", "Chef",  "Dino",      "Clown",  "Zombie",
};

/// "CharacterModels/Ninja" for skin 1.
inline std::string SkinResourcePath(std::size_t skinId) {
  return "CharacterModels/" + std::string(kSkinNames[skinId]);
}

}  // namespace scramble::content
