#pragma once
/// The skin models: one template per skin of the skin order (content/Skins.h), registered at
/// "CharacterModels/<name>". Each is a two-coloured bean on its origin, 2 units tall, with the
/// animation controller that the walker drives and the results scene fires "win" on.

#include "platform/engine.h"

#include <string>
#include <vector>

namespace scramble::content {

/// The model names in skin order, for the editor lists that name skins by id.
std::vector<std::string> SkinResourceNames();

void AddCharacterModels(Content& content);

}  // namespace scramble::content
