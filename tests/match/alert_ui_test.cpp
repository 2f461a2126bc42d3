// The lobby banner: which of main controls, banner and in-room panel shows, the message text,
// auto-hiding, and what it asks of the skin shop.

#include "match/AlertUI.h"
#include "menus/Shop.h"
#include "platform/animation.h"
#include "platform/engine.h"
#include "platform/prefs.h"
#include "platform/ui.h"

#include <gtest/gtest.h>

namespace scramble {
namespace {

/// A lobby's screens without the room service: main controls, a banner of two parts, the
/// in-room panel, and a shop of three skins with skin 1 selected.
class AlertUITest : public ::testing::Test {
 protected:
  // The scope makes this world current before the body runs. The preferences, object and banner
  // calls below take no world argument and act on the current one.
  AlertUITest() : scope(world) {
    PlayerPrefs::SetInt("CurrentSkin", 1);
    PlayerPrefs::SetInt("SkinUnlocked1", 1);

    Object& shopObject = Object::Create("Shop");
    // The shop stays inactive until its skins are filled in, so that whatever it does on
    // activation finds all three of them.
    shopObject.SetActive(false);
    shop = shopObject.AddComponent<Shop>();
    for (int id = 0; id < 3; ++id) {
      Object& preview = Object::Create("Skin" + std::to_string(id), &shopObject);
      // Each preview has its own "loading" flag. Loading() reads only the flag of the shop's
      // current skin, so a test sees the right one only after the shop is back on that skin.
      preview.AddComponent<Animator>().AddBool("loading");
      preview.SetActive(false);
      shop->skins.emplace_back(preview);
    }
    shopObject.SetActive(true);

    mainMenu = Object::Create("MainMenu");
    inRoom = Object::Create("InRoomPanel");
    inRoom->SetActive(false);
    Object& banner = Object::Create("Alert");
    // The order of these two children matters: the helpers below read the background as child 0
    // and the text as child 1.
    Object::Create("AlertBackground", &banner);
    Object::Create("AlertText", &banner).AddComponent<Text>();
    banner.SetActive(false);
    alert = banner.AddComponent<AlertUI>();
    alert->toDisable = mainMenu;
    alert->inRoomUI = inRoom;
    banner.SetActive(true);
    // Every test starts from the hidden banner with the main controls showing.
    AlertUI::Hide();
  }

  void RunFor(float seconds) {
    // The small margin absorbs float rounding. For 0.2 s it gives ten steps, where a sum just
    // short of 0.2 would otherwise add an eleventh.
    for (float t = 0; t < seconds - 1e-4f; t += 0.02f) world.Step(0.02f);
  }
  bool BannerShown() const {
    return alert->object().GetChild(0)->activeSelf() && alert->object().GetChild(1)->activeSelf();
  }
  // Not the negation of BannerShown(): with only one part active both return false, so a
  // half-shown banner fails either check.
  bool BannerHidden() const {
    return !alert->object().GetChild(0)->activeSelf() && !alert->object().GetChild(1)->activeSelf();
  }
  bool Loading() const { return shop->GetCurrentAnimator()->GetBool("loading"); }

  // The world is declared before the scope that refers to it, so it is built first and destroyed
  // last.
  World world;
  World::Scope scope;
  Ref<Shop> shop;
  Ref<AlertUI> alert;
  Ref<Object> mainMenu;
  Ref<Object> inRoom;
};

TEST_F(AlertUITest, PublishesItselfAndFindsTheShop) {
  EXPECT_EQ(AlertUI::alert.get(), alert);
  EXPECT_EQ(alert->shop, shop);
}

TEST_F(AlertUITest, ALastingMessageStaysAndPutsTheShopBackOnTheSelectedSkinPlayingItsWaitingAnimation) {
  shop->Next();  // previewing skin 2, locked
  AlertUI::InRoomUI();

  AlertUI::AlertMsg("Searching for room...", false);

  EXPECT_TRUE(BannerShown());
  EXPECT_FALSE(mainMenu->activeSelf());
  EXPECT_FALSE(inRoom->activeSelf());
  EXPECT_EQ(alert->message(), "Searching for room...");
  EXPECT_EQ(shop->currentId, 1);
  EXPECT_TRUE(Loading());

  // Five times the two seconds after which a short message hides itself.
  RunFor(10);
  EXPECT_TRUE(BannerShown());
  EXPECT_FALSE(mainMenu->activeSelf());
}

TEST_F(AlertUITest, AShortMessageReplacesTheInRoomPanelAndTheMainControlsComeBackTwoSecondsLater) {
  AlertUI::InRoomUI();
  ASSERT_TRUE(inRoom->activeSelf());

  AlertUI::AlertMsg("Connection error.", true);
  EXPECT_FALSE(inRoom->activeSelf());
  EXPECT_TRUE(BannerShown());
  EXPECT_FALSE(mainMenu->activeSelf());

  // The two runs bracket the two-second delay: still up at 1.9 s, gone by 2.1 s.
  RunFor(1.9f);
  EXPECT_TRUE(BannerShown());
  RunFor(0.2f);
  EXPECT_TRUE(BannerHidden());
  EXPECT_TRUE(mainMenu->activeSelf());
  EXPECT_FALSE(inRoom->activeSelf());
}

TEST_F(AlertUITest, HidingStopsTheWaitingAnimation) {
  AlertUI::AlertMsg("Connecting...", false);
  // Without this check the test would also pass if the animation had never started.
  ASSERT_TRUE(Loading());

  AlertUI::Hide();

  EXPECT_FALSE(Loading());
  EXPECT_TRUE(BannerHidden());
  EXPECT_TRUE(mainMenu->activeSelf());
}

TEST_F(AlertUITest, TheInRoomPanelHidesBannerAndMainControls) {
  AlertUI::AlertMsg("Searching for room...", false);

  AlertUI::InRoomUI();

  EXPECT_TRUE(inRoom->activeSelf());
  EXPECT_TRUE(BannerHidden());
  EXPECT_FALSE(mainMenu->activeSelf());
}

// Regression: the hide scheduled by a short message used to take down whatever showed two
// seconds later, such as the lasting "Connecting..." of a reconnect or the in-room panel.
TEST_F(AlertUITest, AShortMessagesTimerDoesNotHideWhatShowsAfterIt) {
  AlertUI::AlertMsg("Connection error.", true);
  RunFor(1);
  AlertUI::AlertMsg("Connecting...", false);
  // The first message's hide would fall due one second into this run, so the banner must outlive
  // it by two more.
  RunFor(3);
  EXPECT_TRUE(BannerShown());
  EXPECT_EQ(alert->message(), "Connecting...");

  AlertUI::AlertMsg("Connection error.", true);
  RunFor(1);
  AlertUI::InRoomUI();
  RunFor(3);
  EXPECT_TRUE(inRoom->activeSelf());
  EXPECT_FALSE(mainMenu->activeSelf());
}

TEST_F(AlertUITest, TheBackButtonReturnsToTheMainControls) {
  AlertUI::AlertMsg("Searching for room...", false);
  alert->object().SendMessage("Back");
  EXPECT_TRUE(mainMenu->activeSelf());
  EXPECT_TRUE(BannerHidden());
}

// No banner exists in this world, so each of the three calls must log one error and return.
TEST(AlertUIWithoutBanner, OperationsLogAndDoNothing) {
  World world;
  World::Scope scope(world);

  AlertUI::AlertMsg("Connecting...", false);
  AlertUI::InRoomUI();
  AlertUI::Hide();

  EXPECT_EQ(world.log().CountLevel(LogLevel::Error), 3);
}

}  // namespace
}  // namespace scramble
