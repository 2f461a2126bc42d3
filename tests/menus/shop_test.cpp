// The skin shop: the free starting skin, browsing, selection of unlocked skins only, and a
// damaged store.

#include "menus/Shop.h"
#include "platform/ads.h"
#include "platform/animation.h"
#include "platform/engine.h"
#include "platform/prefs.h"
#include "platform/rendering.h"
#include "platform/ui.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <optional>
#include <string>
#include <vector>

namespace scramble {
namespace {

// Valid skin ids are 0 to 9. The helpers below index `shop.skins` up to this bound, so they need a
// shop built with the full list.
constexpr int kSkins = 10;

/// A world with a shop of ten previews named "Skin0".."Skin9", a "skin name" label, the advert
/// button and the confetti. `Open()` builds the shop as a lobby load would; `Reopen()` is the
/// next lobby load (or launch) on the same device.
class ShopTest : public ::testing::Test {
 protected:
  explicit ShopTest(std::uint64_t seed = 1) : world(Settings(seed)), scope(world) {}

  static WorldSettings Settings(std::uint64_t seed) {
    WorldSettings s;
    s.seed = seed;
    return s;
  }

  Shop& Open() {
    if (root) Destroy(root.get());
    // Gives the world a frame after the old shop is destroyed and before the new one is built, so
    // that a lookup by name finds the new label and not the old one.
    world.Step(0.02f);
    Object& r = Object::Create("ShopRoot");
    root = r;
    Object::Create("skin name", &r).AddComponent<Text>();
    Object& advert = Object::Create("WatchAdButton", &r);
    advert.AddComponent<Button>();
    // Starts hidden, so a visible button in a test is the shop's doing.
    advert.SetActive(false);
    Object& confetti = Object::Create("Confetti", &r);
    // Built inactive so the shop's Awake sees all of its editor values at once.
    Object& shopObject = Object::Create("Shop", &r);
    shopObject.SetActive(false);
    Shop& shop = shopObject.AddComponent<Shop>();
    for (int id = 0; id < kSkins; ++id) {
      Object& preview = Object::Create("Skin" + std::to_string(id), &shopObject);
      preview.AddComponent<Animator>().AddBool("loading");
      // All previews start hidden, so whatever `Shown` reports was switched on by the shop.
      preview.SetActive(false);
      shop.skins.emplace_back(preview);
    }
    shop.watchAdShop = advert;
    shop.confetti1 = confetti.AddComponent<ParticleSystem>();
    // Starts the shop. Everything it reads must be assigned above this line, and stored
    // preferences must be written before `Open` is called; the selection is already made when this
    // returns.
    shopObject.SetActive(true);
    return shop;
  }

  // Reads the stored flags and not the shop, so it reports what a later launch would find. A key
  // that was never written does not count as unlocked.
  std::vector<int> Unlocked() const {
    std::vector<int> ids;
    for (int id = 0; id < kSkins; ++id) {
      if (PlayerPrefs::GetInt("SkinUnlocked" + std::to_string(id)) == 1) ids.push_back(id);
    }
    return ids;
  }
  std::vector<int> Shown(const Shop& shop) const {
    std::vector<int> ids;
    for (int id = 0; id < kSkins; ++id) {
      if (shop.skins[id]->activeSelf()) ids.push_back(id);
    }
    return ids;
  }
  std::string NameLabel() const { return Object::Find("skin name")->GetComponent<Text>()->text; }
  bool AdvertButtonShown() const { return root->FindChild("WatchAdButton")->activeSelf(); }

  World world;
  World::Scope scope;
  // Tests false until the first `Open` and lets the next one find the shop it must remove.
  Ref<Object> root;
};

class ShopFirstLaunch : public ShopTest, public ::testing::WithParamInterface<std::uint64_t> {
 protected:
  ShopFirstLaunch() : ShopTest(GetParam()) {}
};

TEST_P(ShopFirstLaunch, UnlocksAndSelectsExactlyOneSkinAndShowsIt) {
  Shop& shop = Open();

  const std::vector<int> unlocked = Unlocked();
  ASSERT_EQ(unlocked.size(), 1u);
  // The default of -1 is not a skin id, so a selection that was never saved cannot pass for skin
  // 0.
  EXPECT_EQ(PlayerPrefs::GetInt("CurrentSkin", -1), unlocked[0]);
  EXPECT_EQ(shop.currentId, unlocked[0]);
  EXPECT_EQ(Shown(shop), std::vector<int>{unlocked[0]});
  EXPECT_EQ(NameLabel(), "Skin" + std::to_string(unlocked[0]));
  EXPECT_EQ(Shop::instance.get().get(), &shop);
}

// Different seeds may draw different starting skins; the checks hold for whichever one is drawn.
INSTANTIATE_TEST_SUITE_P(Seeds, ShopFirstLaunch, ::testing::Values(1u, 2u, 3u, 17u, 99u));

TEST_F(ShopTest, TheStartingSkinIsDrawnAtRandomAcrossDevices) {
  std::vector<int> firsts;
  for (std::uint64_t seed = 1; seed <= 12; ++seed) {
    // A nested world stands for another device: it has its own store and seed, so its shop makes a
    // first-launch draw of its own.
    World device(Settings(seed));
    World::Scope on(device);
    Object& shopObject = Object::Create("Shop");
    shopObject.SetActive(false);
    // Built without a label, advert button or confetti, so this also requires the shop to start
    // when those are not assigned.
    Shop& shop = shopObject.AddComponent<Shop>();
    for (int id = 0; id < kSkins; ++id) {
      Object& preview = Object::Create("Skin" + std::to_string(id), &shopObject);
      preview.SetActive(false);
      shop.skins.emplace_back(preview);
    }
    shopObject.SetActive(true);
    firsts.push_back(shop.currentId);
  }
  // Sorting comes first because `std::unique` removes adjacent duplicates only.
  std::sort(firsts.begin(), firsts.end());
  firsts.erase(std::unique(firsts.begin(), firsts.end()), firsts.end());
  // Twelve draws from ten skins must give at least four different ones; asking for all ten would
  // fail on ordinary luck.
  EXPECT_GT(firsts.size(), 3u) << "twelve devices should not all start with the same few skins";
}

TEST_F(ShopTest, ALaterLaunchKeepsTheSelectionAndGrantsNothingMore) {
  Open();
  const std::vector<int> before = Unlocked();
  const int selected = PlayerPrefs::GetInt("CurrentSkin");

  // This replaces the shop objects but keeps the world and its store, so the selection can survive
  // only through the preferences.
  Shop& again = Open();

  EXPECT_EQ(Unlocked(), before);
  EXPECT_EQ(again.currentId, selected);
  EXPECT_EQ(Shown(again), std::vector<int>{selected});
}

TEST_F(ShopTest, BrowsingWrapsAroundAtBothEnds) {
  PlayerPrefs::SetInt("CurrentSkin", kSkins - 1);
  // The selected skin must also be marked as unlocked, or the shop would not open on it.
  PlayerPrefs::SetInt("SkinUnlocked" + std::to_string(kSkins - 1), 1);
  Shop& shop = Open();

  // Steps from 9 to 0, and `Before` below goes from 0 back to 9, so both ends are crossed.
  shop.Next();
  EXPECT_EQ(shop.currentId, 0);
  EXPECT_EQ(Shown(shop), std::vector<int>{0});
  EXPECT_EQ(NameLabel(), "Skin0");

  shop.Before();
  EXPECT_EQ(shop.currentId, kSkins - 1);
  EXPECT_EQ(Shown(shop), std::vector<int>{kSkins - 1});
  EXPECT_EQ(NameLabel(), "Skin9");
}

TEST_F(ShopTest, BrowsingOntoALockedSkinOffersTheAdvertAndKeepsTheSelection) {
  PlayerPrefs::SetInt("CurrentSkin", 2);
  PlayerPrefs::SetInt("SkinUnlocked2", 1);
  // A second owned skin two steps on, so that one walk from 2 to 5 crosses locked, owned and
  // locked skins in turn.
  PlayerPrefs::SetInt("SkinUnlocked4", 1);
  Shop& shop = Open();

  shop.Next();  // 3: locked
  EXPECT_TRUE(AdvertButtonShown());
  EXPECT_EQ(PlayerPrefs::GetInt("CurrentSkin"), 2);

  shop.Next();  // 4: unlocked, selected at once
  EXPECT_FALSE(AdvertButtonShown());
  EXPECT_EQ(PlayerPrefs::GetInt("CurrentSkin"), 4);

  shop.Next();  // 5: locked again; the selection stays on 4
  EXPECT_TRUE(AdvertButtonShown());
  EXPECT_EQ(PlayerPrefs::GetInt("CurrentSkin"), 4);
}

TEST_F(ShopTest, DisplayCurrentPutsThePreviewBackOnTheSelectedSkin) {
  PlayerPrefs::SetInt("CurrentSkin", 6);
  PlayerPrefs::SetInt("SkinUnlocked6", 1);
  Shop& shop = Open();
  shop.Next();
  shop.Next();  // previewing locked skin 8
  // Confirms the starting point: without a locked preview and a visible button, the checks after
  // `DisplayCurrent` would prove nothing.
  ASSERT_EQ(shop.currentId, 8);
  ASSERT_TRUE(AdvertButtonShown());

  shop.DisplayCurrent();

  EXPECT_EQ(shop.currentId, 6);
  EXPECT_EQ(Shown(shop), std::vector<int>{6});
  // Regression: the label kept naming skin 8 and the button kept offering a video that would
  // have "unlocked" the owned skin 6.
  EXPECT_EQ(NameLabel(), "Skin6");
  EXPECT_FALSE(AdvertButtonShown());
  // Must be an assertion, since the next line dereferences the animator.
  ASSERT_NE(shop.GetCurrentAnimator(), nullptr);
  EXPECT_EQ(&shop.GetCurrentAnimator()->object(), shop.skins[6].get());
}

TEST_F(ShopTest, CreatingTheShopStartsTheAdvertService) {
  Open();
  EXPECT_TRUE(AdvertService::Instance().isInitialized());
}

// A store written by something else must not index past the skin list.
struct DamagedSelection {
  const char* what;
  // Each row fills this or `storedString`, not both; an empty optional leaves that form unwritten.
  std::optional<int> storedInt;
  // Covers a value of the wrong type stored under a key that the shop reads as a number.
  std::optional<std::string> storedString;
  std::vector<int> unlocked;
  int expectedSkin;  // -1: any skin, as long as it is the one unlocked skin
};

class ShopDamagedStore : public ShopTest, public ::testing::WithParamInterface<DamagedSelection> {};

TEST_P(ShopDamagedStore, FallsBackToAnOwnedSkinAndLogs) {
  const DamagedSelection& c = GetParam();
  // The store is damaged before `Open`, because the shop reads its selection while it is being
  // activated.
  if (c.storedInt) PlayerPrefs::SetInt("CurrentSkin", *c.storedInt);
  if (c.storedString) PlayerPrefs::SetString("CurrentSkin", *c.storedString);
  for (int id : c.unlocked) PlayerPrefs::SetInt("SkinUnlocked" + std::to_string(id), 1);

  Shop& shop = Open();

  EXPECT_TRUE(world.log().Contains(LogLevel::Error, "CurrentSkin")) << c.what;
  // The range is asserted before the id is used further, as a wrong id is the very thing this test
  // guards against.
  ASSERT_GE(shop.currentId, 0);
  ASSERT_LT(shop.currentId, kSkins);
  if (c.expectedSkin >= 0) {
    EXPECT_EQ(shop.currentId, c.expectedSkin) << c.what;
  }
  EXPECT_EQ(PlayerPrefs::GetInt("SkinUnlocked" + std::to_string(shop.currentId)), 1) << c.what;
  // The repaired selection is also written back, so the next launch starts from a valid id.
  EXPECT_EQ(PlayerPrefs::GetInt("CurrentSkin", -1), shop.currentId) << c.what;
  EXPECT_EQ(Shown(shop), std::vector<int>{shop.currentId}) << c.what;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ShopDamagedStore,
    ::testing::Values(DamagedSelection{"past the last skin", 10, std::nullopt, {3}, 3},
                      DamagedSelection{"negative", -1, std::nullopt, {7}, 7},
                      DamagedSelection{"a string", std::nullopt, "ninja", {5}, 5},
                      DamagedSelection{"out of range with nothing unlocked", 42, std::nullopt, {}, -1}),
    [](const auto& info) {
                           std::string name = info.param.what;
                           for (char& ch : name) {
                             // GoogleTest accepts only letters, digits and underscores here, so "a
                             // string" becomes "a_string". The cast matters because `isalnum` is
                             // undefined for negative char values.
                             if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
                           }
                           return name;
                         });

TEST_F(ShopTest, AShopWithoutSkinsLogsInsteadOfFailing) {
  Object& shopObject = Object::Create("Shop");
  shopObject.SetActive(false);
  Shop& shop = shopObject.AddComponent<Shop>();
  shopObject.SetActive(true);

  // With an empty list there is no id to move to or show, so all three calls must return without
  // indexing it.
  shop.Next();
  shop.Before();
  shop.DisplayCurrent();

  EXPECT_TRUE(world.log().Contains(LogLevel::Error, "no skins"));
  EXPECT_EQ(shop.GetCurrentAnimator(), nullptr);
}

}  // namespace
}  // namespace scramble
