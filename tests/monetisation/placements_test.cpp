// The advert placements on the house advert service: the start interstitial, the reward that
// unlocks the previewed skin, banners for the life of a scene, and the log-only placements.

#include "menus/Shop.h"
#include "monetisation/Interstitial.h"
#include "monetisation/InterstitialNotShow.h"
#include "monetisation/UpbannerAd.h"
#include "monetisation/bannerAd.h"
#include "monetisation/rewardedVideo.h"
#include "platform/animation.h"
#include "platform/engine.h"
#include "platform/prefs.h"
#include "platform/rendering.h"
#include "platform/ui.h"
#include "runtime/ads/HouseAdverts.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

namespace scramble {
namespace {

// Small on purpose: with one skin owned from the start, three stay locked, which leaves two locked
// neighbours for the reward test.
constexpr int kSkins = 4;

/// A lobby-like scene: a shop of four previews with its advert button and confetti, and the
/// rewarding placement.
void BuildShopScene() {
  Object& root = Object::Create("ShopRoot");
  Object& advert = Object::Create("WatchAdButton", &root);
  advert.AddComponent<Button>();
  advert.SetActive(false);
  Object& shopObject = Object::Create("Shop", &root);
  // Kept inactive until the previews, button and confetti are assigned, because the shop reads
  // them on activation.
  shopObject.SetActive(false);
  Shop& shop = shopObject.AddComponent<Shop>();
  for (int id = 0; id < kSkins; ++id) {
    Object& preview = Object::Create("Skin" + std::to_string(id), &shopObject);
    preview.AddComponent<Animator>().AddBool("loading");
    preview.SetActive(false);
    shop.skins.emplace_back(preview);
  }
  shop.watchAdShop = advert;
  shop.confetti1 = Object::Create("Confetti", &root).AddComponent<ParticleSystem>();
  shopObject.SetActive(true);
  // This placement also asks for its own interstitial after 2.5 s, so tests on this scene that
  // play a video stay shorter than that.
  Object::Create("Adverts").AddComponent<Interstitial>();
}

WorldSettings Scenes() {
  auto content = std::make_shared<Content>();
  // The builder runs on each load, so reopening a scene creates new components whose delays start
  // from zero.
  content->AddScene("Opening", [] { Object::Create("Adverts").AddComponent<Interstitial>(); });
  content->AddScene("Quiet", [] { Object::Create("Adverts").AddComponent<InterstitialNotShow>(); });
  content->AddScene("Banner", [] { Object::Create("Banner").AddComponent<bannerAd>(); });
  content->AddScene("UpBanner", [] { Object::Create("Banner").AddComponent<UpbannerAd>(); });
  content->AddScene("Shop", BuildShopScene);
  content->AddScene("Empty", [] {});
  WorldSettings settings;
  settings.content = content;
  return settings;
}

class Placements : public ::testing::Test {
 protected:
  // The settings are applied in the body, after `scope` exists, because the advert service is
  // looked up through the current world. With both waiting times at zero, the service's own pacing
  // does not hold back an interstitial a test expects.
  Placements() : world(Scenes()), scope(world) {
    HouseAdvertSettings settings;
    settings.interstitialMinInterval = 0;
    settings.interstitialGraceSeconds = 0;
    ads().Configure(settings);
  }
  static HouseAdverts& ads() { return HouseAdverts::Current(); }

  void Load(const char* scene) {
    world.LoadScene(scene);
    // One frame is run after loading so that the scene's components have started when a test looks
    // at them.
    world.Step(kFrame);
  }
  void RunFor(float seconds) {
    // The small allowance absorbs float rounding in the sum, so 2.4 s gives 120 frames and not one
    // more.
    for (float t = 0; t < seconds - 1e-4f; t += kFrame) world.Step(kFrame);
  }
  int Interstitials() const {
    int n = 0;
    for (const auto& s : ads().served()) n += s.kind == AdvertKind::Interstitial;
    return n;
  }
  // Needs a loaded scene with a shop; in the other scenes there is no instance to dereference.
  Shop& shop() const { return *Shop::instance.get(); }
  bool Unlocked(int id) const { return PlayerPrefs::GetInt(Shop::UnlockKey(id)) == 1; }
  /// The first skin the new player does not own.
  int LockedSkin() const {
    for (int id = 0; id < kSkins; ++id) {
      if (!Unlocked(id)) return id;
    }
    return -1;
  }
  // Ends because `Next` wraps around, but only for an id from 0 to 3. Passing the -1 that
  // `LockedSkin` can return would loop forever.
  void BrowseTo(int id) {
    while (shop().currentId != id) shop().Next();
  }

  static constexpr float kFrame = 0.02f;
  World world;
  World::Scope scope;
};

TEST_F(Placements, AnInterstitialIsAskedFor2point5SecondsAfterTheSceneOpensAndOnEveryReopening) {
  Load("Opening");
  const double opened = world.time();
  // Stops 0.1 s short of the 2.5 s delay; the next 0.2 s carries the scene past it.
  RunFor(2.4f);
  EXPECT_EQ(Interstitials(), 0);
  RunFor(0.2f);
  ASSERT_EQ(Interstitials(), 1);
  EXPECT_NEAR(ads().served()[0].requestedAt - opened, Interstitial::kStartDelay, 0.05);
  EXPECT_TRUE(world.log().Contains("Interstitial show on start"));

  RunFor(6);  // the house panel closes itself
  Load("Opening");
  RunFor(2.6f);
  // The list of served adverts outlives the scene, so the count covers both openings.
  EXPECT_EQ(Interstitials(), 2);
}

TEST_F(Placements, ASceneClosedBeforeTheDelayAsksForNoInterstitial) {
  Load("Opening");
  RunFor(1.0f);
  Load("Empty");
  // Brings the total to 4 s, so the request would have fallen due had leaving the scene not
  // cancelled it.
  RunFor(3.0f);
  EXPECT_EQ(Interstitials(), 0);
  EXPECT_FALSE(world.log().Contains("Interstitial show on start"));
}

TEST_F(Placements, TheRewardUnlocksTheSkinPreviewedWhenTheVideoEnds) {
  Load("Shop");
  // Two locked skins side by side: the one asked for and the one shown at the end.
  int first = 0;
  while (Unlocked(first) || Unlocked((first + 1) % kSkins)) ++first;
  // If skin 1 is the owned one, the search above passes 0, because its neighbour is owned, then 1,
  // and stops at 2, leaving 2 and 3 both locked.
  BrowseTo(first);
  // The outcome has to be scripted before the video is asked for; it ends after 1 s, which leaves
  // time to browse on.
  ads().Script(AdOutcome::Watched, 1.0f);
  FindObjectOfType<Interstitial>()->ShowRewardedVideo();
  shop().Next();  // browsing on while the video plays
  const int shown = shop().currentId;
  ASSERT_NE(shown, first);
  // Compared as a difference, so the check does not depend on what played before the reward.
  const int confettiBefore = shop().confetti1->playCount();
  RunFor(1.1f);

  EXPECT_TRUE(world.log().Contains("Give reward"));
  EXPECT_TRUE(Unlocked(shown));
  // The reward selects the skin as well as unlocking it.
  EXPECT_EQ(PlayerPrefs::GetInt(Shop::kCurrentSkinKey), shown);
  EXPECT_FALSE(shop().watchAdShop->activeSelf());
  EXPECT_EQ(shop().confetti1->playCount(), confettiBefore + 1);
  EXPECT_FALSE(Unlocked(first)) << "the skin asked for is not the one paid for";
}

struct VideoEnd {
  const char* what;
  AdOutcome outcome;
};

class UnfinishedVideos : public Placements, public ::testing::WithParamInterface<VideoEnd> {};

TEST_P(UnfinishedVideos, UnlockNothing) {
  Load("Shop");
  const int locked = LockedSkin();
  // Read before browsing, so that it records the player's real selection for the comparison at the
  // end.
  const int selected = PlayerPrefs::GetInt(Shop::kCurrentSkinKey);
  BrowseTo(locked);
  ads().Script(GetParam().outcome, 0.5f);
  FindObjectOfType<Interstitial>()->ShowRewardedVideo();
  RunFor(1.0f);

  EXPECT_TRUE(world.log().Contains("Ad skipped -> no reward for you"));
  EXPECT_FALSE(world.log().Contains("Give reward"));
  EXPECT_FALSE(Unlocked(locked));
  EXPECT_EQ(PlayerPrefs::GetInt(Shop::kCurrentSkinKey), selected);
  // The skin is still locked and still previewed, so the offer must stay open for another try.
  EXPECT_TRUE(shop().watchAdShop->activeSelf());
  EXPECT_EQ(shop().confetti1->playCount(), 0);
}

INSTANTIATE_TEST_SUITE_P(Placements, UnfinishedVideos,
                         ::testing::Values(VideoEnd{"skipped", AdOutcome::Skipped},
                                           VideoEnd{"none available", AdOutcome::NoneAvailable}),
                         [](const auto& info) {
                           std::string n = info.param.what;
                           // Test names cannot contain spaces, so "none available" becomes
                           // "none_available".
                           for (char& c : n) c = c == ' ' ? '_' : c;
                           return n;
                         });

TEST_F(Placements, AVideoClosedByThePlayerBeforeItsCountdownEndsIsSkipped) {
  Load("Shop");
  const int locked = LockedSkin();
  BrowseTo(locked);
  // No outcome is scripted here, so the advert runs its own countdown and can be closed by hand.
  FindObjectOfType<Interstitial>()->ShowRewardedVideo();
  RunFor(1.0f);
  auto showing = AdvertService::Instance().Showing();
  ASSERT_TRUE(showing.has_value());
  EXPECT_TRUE(showing->rewarded);
  // Time left on the countdown is what makes this close count as a skip.
  EXPECT_GT(showing->secondsLeft, 0.0f);
  AdvertService::Instance().PressClose();
  // A few frames let the close be processed and its result reach the placement.
  RunFor(0.1f);
  EXPECT_FALSE(AdvertService::Instance().Showing().has_value());
  EXPECT_FALSE(Unlocked(locked));
  EXPECT_TRUE(world.log().Contains("Ad skipped -> no reward for you"));
}

TEST_F(Placements, ACompletedRewardWithoutAShopOnlyLogs) {
  Load("Opening");
  ads().Script(AdOutcome::Watched, 0.2f);
  FindObjectOfType<Interstitial>()->ShowRewardedVideo();
  RunFor(0.4f);
  EXPECT_TRUE(world.log().Contains("Give reward"));
  // The reward is logged although there is no shop to receive it, and the store must stay
  // untouched.
  for (int id = 0; id < kSkins; ++id) EXPECT_FALSE(Unlocked(id));
}

TEST_F(Placements, LogOnlyVideosNeverUnlock) {
  Load("Shop");
  const int locked = LockedSkin();
  BrowseTo(locked);
  Object& extra = Object::Create("Extra");
  auto& quiet = extra.AddComponent<InterstitialNotShow>();
  auto& plain = extra.AddComponent<rewardedVideo>();
  ads().Script(AdOutcome::Watched, 0.2f);
  quiet.ShowRewardedVideo();
  RunFor(0.4f);
  // Scripted again, so that the second placement also gets a fully watched video.
  ads().Script(AdOutcome::Watched, 0.2f);
  plain.ShowRewardedVideo();
  RunFor(0.4f);
  int rewards = 0;
  for (const auto& line : world.log().lines()) rewards += line.text == "Give reward";
  // Both videos must report a completed reward; otherwise the locked skin below would prove only
  // that nothing had been played.
  EXPECT_EQ(rewards, 2);
  EXPECT_FALSE(Unlocked(locked));
}

TEST_F(Placements, AClosedInterstitialIsReportedOnlyWithTheDebugSwitch) {
  // The silent case goes first: the debug lines are not cleared between passes, so a line left by
  // the other case could be mistaken for a new one.
  for (bool debug : {false, true}) {
    HouseAdvertSettings settings = ads().settings();
    settings.debug = debug;
    ads().Configure(settings);
    world.log().Clear();
    Load("Quiet");
    ads().Script(AdOutcome::Watched, 0.2f);
    FindObjectOfType<InterstitialNotShow>()->exitShowAds();
    RunFor(0.4f);
    // The trailing space is part of the text, and the debug line is compared in full.
    const std::string line = "Interstitial closed from: House -> Resume Game ";
    EXPECT_EQ(world.log().Contains(line), debug);
    // The emptiness test must come first, because `back()` is undefined on an empty list.
    EXPECT_EQ(!ads().debugLines().empty() && ads().debugLines().back() == line, debug);
  }
}

TEST_F(Placements, NoBannerAvailableAtTheStartMeansNoneForTheLifeOfTheScene) {
  HouseAdvertSettings settings = ads().settings();
  settings.bannerAvailable = false;
  ads().Configure(settings);
  Load("Banner");
  // Lets the placement make its one attempt while no banner is available.
  world.Step(kFrame);
  settings.bannerAvailable = true;
  ads().Configure(settings);
  // Banners are available again for these 5 s, so a placement that kept trying would show one.
  RunFor(5);
  EXPECT_FALSE(ads().banner().has_value());
}

TEST_F(Placements, ABannerShowsAtTheBottomUntilItsPlacementGoes) {
  Load("Banner");
  world.Step(kFrame);
  ASSERT_TRUE(ads().banner().has_value());
  EXPECT_EQ(ads().banner()->position, BannerPosition::Bottom);
  EXPECT_EQ(ads().banner()->type, BannerType::SmartBanner);

  // The next scene holds no placement, so the banner has to be taken down by the one that is
  // leaving.
  Load("Empty");
  EXPECT_FALSE(ads().banner().has_value());

  Load("Banner");
  world.Step(kFrame);
  EXPECT_TRUE(ads().banner().has_value()) << "a banner placement in the next scene shows a new one";

  // Loaded while a banner is up: the old one must be gone, and the new placement has not put up
  // another by the end of its first frame.
  Load("UpBanner");
  EXPECT_FALSE(ads().banner().has_value());
}

TEST_F(Placements, AnUpperBannerPlacementHidesABannerShownByAnotherOnItsWayOut) {
  Load("UpBanner");
  // Shown directly through the service, so the placement in the scene does not own this banner,
  // yet it must still remove it when the scene closes.
  ads().ShowBanner(BannerPosition::Top, BannerType::Banner);
  ASSERT_TRUE(ads().banner().has_value());
  Load("Empty");
  EXPECT_FALSE(ads().banner().has_value());
}

}  // namespace
}  // namespace scramble
