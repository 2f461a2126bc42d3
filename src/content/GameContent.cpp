#include "content/GameContent.h"

#include "content/SplashScene.h"

namespace scramble::content {

std::shared_ptr<const Content> MakeGameContent() {
  auto content = std::make_shared<Content>();
  // Scenes, in build order.
  AddSplashScene(*content);
  // Each scene's file adds its scene and the templates it owns here, in build order.
  return content;
}

}  // namespace scramble::content
