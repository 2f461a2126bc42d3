// The lobby scene as the content builds it: its components are wired, its controls are
// reachable by name, and the shop follows the one skin order.

#include "content/GameContent.h"
#include "content/Skins.h"
#include "match/AlertUI.h"
#include "match/EnterNicknameUI.h"
#include "match/InRoomUI.h"
#include "match/LobbyNetworkingManager.h"
#include "menus/Shop.h"
#include "monetisation/m_Rating.h"
#include "platform/deployment.h"
#include "net/server/LocalNetwork.h"
#include "net/client/RoomClient.h"
#include "platform/animation.h"
#include "platform/engine.h"
#include "platform/ui.h"

#include <gtest/gtest.h>

namespace scramble {
namespace {

// Loads the lobby into a world of its own for each test, on an in-process network with one region,
// "us". The scope keeps that world current for the whole test, which the static lookups such as
// Object::Find and Shop::instance depend on.
class MainSceneContent : public ::testing::Test {
 protected:
  MainSceneContent() : world(Settings()), scope(world) {
    network->AddRegion("us");
    // The region and the connector are in place before the scene loads, so lobby code that
    // connects while loading or in the first step already meets the local network.
    world.Service<net::RoomClient>().SetConnector(network);
    world.LoadScene("MainScene");
    world.Step(0.02f);
  }
  static WorldSettings Settings() {
    WorldSettings s;
    s.content = content::MakeGameContent();
    return s;
  }
  /// An object of the scene by name, shown or hidden.
  Object* Named(std::string_view name) const {
    // The roots are tried in this order and the first match wins, so a name found under Canvas
    // hides the same name under Shop. A missing root is skipped, and null comes back only when no
    // root holds the name.
    for (const char* root : {"Canvas", "Shop", "LobbyNetworkingManager"}) {
      Object* r = Object::Find(root);
      if (!r) continue;
      if (r->name() == name) return r;
      if (Object* found = Search(*r, name)) return found;
    }
    return nullptr;
  }
  // Goes depth first: a child is compared, then its whole subtree, before the next sibling. The
  // parent itself is not compared, which is why Named checks each root's own name first.
  static Object* Search(Object& parent, std::string_view name) {
    for (std::size_t i = 0; i < parent.childCount(); ++i) {
      Object& child = *parent.GetChild(i);
      if (child.name() == name) return &child;
      if (Object* found = Search(child, name)) return found;
    }
    return nullptr;
  }

  // Members are built in this order and destroyed in reverse: the scope ends before its world
  // goes, and the fixture's hold on the network outlasts both.
  std::shared_ptr<net::LocalNetwork> network = std::make_shared<net::LocalNetwork>();
  World world;
  World::Scope scope;
};

TEST_F(MainSceneContent, IsTheLobbyAtBuildIndexOne) {
  const Content::SceneEntry* entry = world.content().FindScene(1);
  ASSERT_NE(entry, nullptr);
  EXPECT_EQ(entry->name, "MainScene");
  EXPECT_EQ(world.activeScene().name, "MainScene");
}

TEST_F(MainSceneContent, TheShopPreviewsEverySkinOfTheSkinOrderAndShowsOne) {
  Shop* shop = Shop::instance.get().get();
  ASSERT_NE(shop, nullptr);
  // Equal sizes are asserted first because the loop below indexes both lists with the same id.
  ASSERT_EQ(shop->skins.size(), content::kSkinNames.size());
  ASSERT_GE(shop->skins.size(), 10u);
  int shown = 0;
  for (std::size_t id = 0; id < shop->skins.size(); ++id) {
    ASSERT_TRUE(shop->skins[id]) << id;
    EXPECT_EQ(shop->skins[id]->name(), content::kSkinNames[id]) << id;
    // Counts the previews switched on by their own flag, whatever the state of their parents;
    // exactly one may be.
    shown += shop->skins[id]->activeSelf() ? 1 : 0;
  }
  EXPECT_EQ(shown, 1);
  EXPECT_TRUE(shop->skinNameUI);
  EXPECT_EQ(shop->skinNameUI->text, content::kSkinNames[static_cast<std::size_t>(shop->currentId)]);
  ASSERT_NE(shop->GetCurrentAnimator(), nullptr);
  EXPECT_TRUE(shop->GetCurrentAnimator()->HasParameter("loading", AnimatorParameterType::Bool));
  EXPECT_TRUE(shop->watchAdShop);
  EXPECT_TRUE(shop->confetti1);
}

TEST_F(MainSceneContent, EveryControlIsReachableByNameAndWired) {
  for (const char* name : {"FindMatchButton", "ChangeNicknameButton", "SelectRegionButton",
                           "NextSkinButton", "PreviousSkinButton", "WatchAdButton", "BackButton",
                           "EnterNicknameButton", "RegionUSButton", "RegionEUButton",
                           "RegionAsiaButton"}) {
    Object* object = Named(name);
    ASSERT_NE(object, nullptr) << name;
    ASSERT_NE(object->GetComponent<Button>(), nullptr) << name;
    // This button only has to exist and carry a Button; the other ten must also have at least one
    // listener.
    if (std::string_view(name) != "WatchAdButton") {
      EXPECT_GT(object->GetComponent<Button>()->onClick.listenerCount(), 0u) << name;
    }
  }
  ASSERT_NE(Named("NicknameInput"), nullptr);
  EXPECT_NE(Named("NicknameInput")->GetComponent<InputField>(), nullptr);
}

TEST_F(MainSceneContent, TheLobbyComponentsFindTheirParts) {
  AlertUI* alert = AlertUI::alert.get().get();
  ASSERT_NE(alert, nullptr);
  EXPECT_TRUE(alert->inRoomUI && alert->inRoomUI->GetComponent<InRoomUI>());
  EXPECT_TRUE(alert->toDisable);
  EXPECT_EQ(alert->shop.get(), Shop::instance.get().get());
  // Two children are required before GetChild(1) below is used, as the alert's text sits on the
  // second child.
  ASSERT_GE(alert->object().childCount(), 2u);
  EXPECT_NE(alert->object().GetChild(1)->GetComponent<Text>(), nullptr);

  auto* nickname = Named("Nickname")->GetComponent<EnterNicknameUI>();
  ASSERT_NE(nickname, nullptr);
  EXPECT_EQ(nickname->object().GetChild(0)->name(), "NicknamePanel");
  EXPECT_TRUE(nickname->inputF);

  auto* lobby = Named("LobbyNetworkingManager")->GetComponent<LobbyNetworkingManager>();
  ASSERT_NE(lobby, nullptr);
  EXPECT_EQ(lobby->waitTime, 5);
  EXPECT_EQ(lobby->maxPlayers, 30);
  EXPECT_TRUE(lobby->onlyUSRegion);
  EXPECT_TRUE(lobby->regionTxt && lobby->selectRegionUI && lobby->selectRegionBtn);
  // Entry i of the lobby's maps is the template at "GameModes/GameMode<i>".
  for (std::size_t i = 0; i < lobby->gameModeHandlers.size(); ++i) {
    EXPECT_EQ(lobby->gameModeHandlers[i], Resources::Load("GameModes/GameMode" + std::to_string(i))) << i;
  }
  // The first index past the list must have no template. With 14 entries, GameMode0 to GameMode13
  // are matched above and GameMode14 must be missing, so a map added to the content but not to the
  // lobby fails here.
  EXPECT_EQ(world.content().FindTemplate("GameModes/GameMode" + std::to_string(lobby->gameModeHandlers.size())),
            nullptr);
  EXPECT_GE(lobby->gameModeHandlers.size(), 5u);
  // Checked last, so errors logged while the scene loaded, stepped or was searched above all
  // count; lines of other levels pass.
  for (const DevLog::Line& line : world.log().lines()) {
    EXPECT_NE(line.level, LogLevel::Error) << line.text;
  }
}

}  // namespace
}  // namespace scramble

namespace scramble {
namespace {

// Builds its own world instead of using the fixture, because the links must be set before the
// scene loads.
TEST(LobbyLinks, TheRatingPromptAndMoreGamesOpenTheDeploymentsAddresses) {
  WorldSettings s;
  s.content = content::MakeGameContent();
  World world(std::move(s));
  World::Scope scope(world);
  Deployment links;
  links.storeLinks.storePage = "https://store.example.org/scramble";
  links.storeLinks.moreGames = "https://store.example.org/more";
  Deployment::Set(links);
  world.LoadScene("MainScene");
  world.Step(0.02f);
  world.Step(0.02f);
  ASSERT_NE(FindObjectOfType<m_Rating>(), nullptr);
  EXPECT_EQ(FindObjectOfType<m_Rating>()->gameLink, "https://store.example.org/scramble");
  Object* more = Object::Find("MoreGamesButton");
  ASSERT_NE(more, nullptr);
  more->GetComponent<Button>()->Click();
  // Asserted before back() is read, since an empty list has no last entry.
  ASSERT_FALSE(world.openedUrls().empty());
  EXPECT_EQ(world.openedUrls().back(), "https://store.example.org/more");
}

}  // namespace
}  // namespace scramble
