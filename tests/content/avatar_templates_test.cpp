// The avatar content as the game registers it: every skin of the one skin order has a model the
// avatar, the shop and the results scene can load, and the avatar names its skins in that order.

#include "avatar/LoadSkin.h"
#include "avatar/PlayerNetManager.h"
#include "content/AvatarTemplates.h"
#include "content/GameContent.h"
#include "content/Skins.h"
#include "platform/animation.h"
#include "platform/engine.h"

#include <gtest/gtest.h>

namespace scramble {
namespace {

class AvatarContent : public ::testing::Test {
 protected:
  AvatarContent() : world(Settings()), scope(world) {}
  static WorldSettings Settings() {
    WorldSettings s;
    s.content = content::MakeGameContent();
    return s;
  }
  World world;
  World::Scope scope;
};

TEST_F(AvatarContent, EverySkinOfTheSkinOrderHasAModelWithTheParametersTheGameSets) {
  for (std::size_t id = 0; id < content::kSkinNames.size(); ++id) {
    SCOPED_TRACE(content::SkinResourcePath(id));
    Template model = Resources::Load(content::SkinResourcePath(id));
    ASSERT_TRUE(model);
    const Animator* animator = model.Peek<Animator>();
    ASSERT_NE(animator, nullptr);
    EXPECT_TRUE(animator->HasParameter("HorizontalSpeed", AnimatorParameterType::Float));
    EXPECT_TRUE(animator->HasParameter("ForwardSpeed", AnimatorParameterType::Float));
    EXPECT_TRUE(animator->HasParameter("IsGrounded", AnimatorParameterType::Bool));
    EXPECT_TRUE(animator->HasParameter("win", AnimatorParameterType::Trigger));
  }
}

TEST_F(AvatarContent, TheAvatarNamesItsSkinsInTheOneSkinOrder) {
  Template avatar = Resources::Load(content::kAvatarPath);
  ASSERT_TRUE(avatar);
  const LoadSkin* skin = avatar.Peek<LoadSkin>();
  ASSERT_NE(skin, nullptr);
  ASSERT_EQ(skin->resourceNames.size(), content::kSkinNames.size());
  for (std::size_t id = 0; id < content::kSkinNames.size(); ++id) {
    EXPECT_EQ(skin->resourceNames[id], content::kSkinNames[id]);
  }
}

TEST_F(AvatarContent, EveryTemplateTheAvatarAndTheRoundLoadByPathExists) {
  for (const char* path : {content::kAvatarPath, content::kSpectatorCameraPath, content::kJumpDustPath,
                           content::kJumpDustRemotePath}) {
    EXPECT_TRUE(Resources::Load(path)) << path;
  }
}

}  // namespace
}  // namespace scramble
