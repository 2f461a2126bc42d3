#include "content/GameContent.h"

#include "content/AvatarTemplates.h"
#include "content/EliminatedScene.h"
#include "content/GameScene.h"
#include "content/MainScene.h"
#include "content/SceneExtras.h"
#include "content/MapTemplates.h"
#include "content/SplashScene.h"

namespace scramble::content {

std::shared_ptr<const Content> MakeGameContent() {
  auto content = std::make_shared<Content>();
  // Scenes, in build order.
  AddSplashScene(*content);
  AddMainScene(*content);
  AddGameScene(*content);
  AddEliminatedScene(*content);
  AddLevelSelectScene(*content);
  // Each scene's file adds its scene and the templates it owns here, in build order.
  AddMapTemplates(*content);
  // The avatar, the skin models, the spectator camera and the effects, used by several scenes.
  AddAvatarTemplates(*content);
  return content;
}

}  // namespace scramble::content
