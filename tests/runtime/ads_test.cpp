// The house advert service: initialisation, interstitials, rewarded videos, banners, consent,
// and when callbacks arrive.

#include "EngineFixture.h"
#include "platform/ads.h"
#include "runtime/ads/HouseAdverts.h"
#include "runtime/prefs/MemoryPrefsStore.h"

#include <gmock/gmock.h>

namespace scramble::testing {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// Drives the house advert service and checks what is on screen, what was served and when callbacks
// report. A test queues outcomes with Script or sets lengths and stock with Configure, asks for an
// advert, then steps the world; the callbacks append to the fixture's results during a step, so a
// test must step before it expects an answer. The service belongs to the current world, so a test
// with a second world opens a scope on it before asking for the service. The two empty scenes made
// here let a test load one after the other.
WorldSettings TwoScenes() {
  auto content = std::make_shared<Content>();
  content->AddScene("A", [] {});
  content->AddScene("B", [] {});
  WorldSettings settings;
  settings.content = content;
  return settings;
}

/// The service without its frequency rules, for tests about everything else.
HouseAdvertSettings Unlimited() {
  HouseAdvertSettings settings;
  // With a grace period in force, an interstitial asked for at time 0 would be refused and its
  // callback would not run.
  settings.interstitialGraceSeconds = 0;
  settings.interstitialMinInterval = 0;
  return settings;
}

class Adverts : public EngineTest {
 protected:
  Adverts() : EngineTest(TwoScenes()) {}
  // The base class has already made its world current, so this configures and initialises that
  // world's service. Tests that build another world start with a service that has had neither
  // call.
  void SetUp() override {
    ads().Configure(Unlimited());
    ads().Initialize();
  }
  // Looked up on each call, so inside a nested World::Scope this returns the other world's
  // service.
  static HouseAdverts& ads() { return HouseAdverts::Current(); }

  /// Results of callbacks, with the frame in which each arrived.
  std::vector<std::string> results;
  // A refused or unstocked video also reports false, so "skipped" means that no reward was earned,
  // not just that a viewer closed the panel.
  AdvertService::CompletedCallback Reward() {
    return [this](bool done) { results.push_back(done ? "watched" : "skipped"); };
  }
  // Unlike a reward callback, this one is not called for an interstitial that was refused or out
  // of stock; such tests expect results to gain no entry.
  AdvertService::ClosedCallback Closed() {
    return [this](std::string network) { results.push_back("closed by " + network); };
  }
};

TEST_F(Adverts, TheServiceIsOnePerWorldAndSurvivesSceneLoads) {
  AdvertService& mine = AdvertService::Instance();
  EXPECT_EQ(&mine, static_cast<AdvertService*>(&ads()));
  world.LoadScene("A");
  Run(1);
  world.LoadScene("B");
  Run(1);
  EXPECT_EQ(&AdvertService::Instance(), &mine);
  EXPECT_TRUE(mine.isInitialized());

  World other;
  // From here to the end of the test the other world is current, so Instance() finds its service,
  // which SetUp did not initialise.
  World::Scope inOther(other);
  EXPECT_NE(&AdvertService::Instance(), &mine);
  EXPECT_FALSE(AdvertService::Instance().isInitialized());
}

TEST_F(Adverts, OnlyTheFirstInitialisationHasAnEffect) {
  // SetUp has already initialised the service, so all five calls are repeats and the single log
  // line counted below dates from SetUp.
  for (int i = 0; i < 5; ++i) AdvertService::Instance().Initialize();
  int ready = 0;
  for (const auto& line : world.log().lines()) ready += line.text.find("Advert service ready") != std::string::npos;
  EXPECT_EQ(ready, 1);
}

TEST_F(Adverts, AdvertsAskedForBeforeInitialisationAreRefusedAndTheRewardStillReports) {
  World fresh;
  World::Scope inFresh(fresh);
  HouseAdverts& service = HouseAdverts::Current();
  bool closedRan = false;
  // The optional tells "not called" from "called with false": an empty one does not compare equal
  // to false, so the check below fails if the reward callback is lost.
  std::optional<bool> completed;
  service.ShowInterstitial([&](std::string) { closedRan = true; });
  service.ShowRewardedVideo([&](bool done) { completed = done; });
  service.ShowBanner(BannerPosition::Bottom, BannerType::SmartBanner);
  EXPECT_FALSE(service.IsBannerAvailable());
  fresh.Step(0.02f);
  EXPECT_FALSE(closedRan);
  EXPECT_EQ(completed, false);
  EXPECT_FALSE(service.panel().has_value());
  EXPECT_FALSE(service.banner().has_value());
  // One error each for the interstitial, the video and the banner; asking whether a banner is
  // available logs none.
  EXPECT_EQ(fresh.log().CountLevel(LogLevel::Error), 3);
}

TEST_F(Adverts, CallbacksArriveInALaterDeliveryPhaseNeverInsideTheRequest) {
  ads().Script(AdOutcome::Watched);
  ads().Script(AdOutcome::NoneAvailable);
  // True while a request is on the stack. The callbacks capture it by reference and record its
  // value when they run, so a callback made inside the request would record true.
  bool inRequest = true;
  std::vector<bool> seenInRequest;
  ads().ShowRewardedVideo([&](bool) { seenInRequest.push_back(inRequest); });
  EXPECT_TRUE(ads().panel().has_value());
  inRequest = false;
  EXPECT_THAT(seenInRequest, IsEmpty());
  Run(1);
  EXPECT_THAT(seenInRequest, ElementsAre(false));

  // Even an answer known at once (nothing to show) waits for the next frame.
  inRequest = true;
  ads().ShowRewardedVideo([&](bool) { seenInRequest.push_back(inRequest); });
  inRequest = false;
  Run(1);
  EXPECT_THAT(seenInRequest, ElementsAre(false, false));
}

TEST_F(Adverts, CallbacksRunBeforeTheFramesUpdates) {
  // A reward delivered between frames is visible to the game in the same frame's Update.
  struct Watcher : Component {
    void Update() override { seen.push_back(*flag); }
    bool* flag = nullptr;
    std::vector<bool> seen;
  };
  bool rewarded = false;
  auto& watcher = Object::Create("w").AddComponent<Watcher>();
  watcher.flag = &rewarded;
  ads().Script(AdOutcome::Watched);
  ads().ShowRewardedVideo([&](bool done) { rewarded = done; });
  // The watcher gets a single Update here. It sees true only if the answer was delivered earlier
  // in that same frame; delivery after Update would leave false in the list.
  Run(1);
  EXPECT_THAT(watcher.seen, ElementsAre(true));
}

// One row serves both kinds of advert. They differ when nothing is available: the video still
// reports "skipped", while the interstitial reports nothing.
struct ScriptCase {
  const char* name;
  AdOutcome outcome;
  bool panelShown;
  const char* rewardResult;
  bool interstitialClosed;
};

class ScriptedOutcomes : public Adverts, public ::testing::WithParamInterface<ScriptCase> {};

TEST_P(ScriptedOutcomes, ReachTheCallbacksOfBothKinds) {
  const ScriptCase& c = GetParam();
  ads().Script(c.outcome, 1.0f);
  ads().ShowRewardedVideo(Reward());
  EXPECT_EQ(ads().panel().has_value(), c.panelShown);
  // 60 frames of 0.02 s pass the scripted length of 1 s, so the panel has closed by itself.
  Run(60);  // 1.2 s
  EXPECT_THAT(results, ElementsAre(c.rewardResult));
  EXPECT_FALSE(ads().panel().has_value());

  results.clear();
  ads().Script(c.outcome, 1.0f);
  ads().ShowInterstitial(Closed());
  Run(60);
  if (c.interstitialClosed) {
    EXPECT_THAT(results, ElementsAre("closed by House"));
  } else {
    EXPECT_THAT(results, IsEmpty());
  }
  // Both requests are listed, even when the outcome was NoneAvailable and no panel appeared. Entry
  // 0 is the video and entry 1 the interstitial.
  ASSERT_EQ(ads().served().size(), 2u);
  EXPECT_EQ(ads().served()[1].outcome, c.outcome);
}

INSTANTIATE_TEST_SUITE_P(
    Adverts, ScriptedOutcomes,
    ::testing::Values(ScriptCase{"Watched", AdOutcome::Watched, true, "watched", true},
                      ScriptCase{"Skipped", AdOutcome::Skipped, true, "skipped", true},
                      ScriptCase{"NoneAvailable", AdOutcome::NoneAvailable, false, "skipped", false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(Adverts, AScriptedOutcomeTakesTheTimeItWasGiven) {
  ads().Script(AdOutcome::Watched, 2.0f);
  ads().ShowRewardedVideo(Reward());
  Run(95);  // 1.9 s
  EXPECT_THAT(results, IsEmpty());
  EXPECT_TRUE(ads().panel().has_value());
  // Ten more frames bring the total to 105, or 2.1 s, just past the scripted 2 s.
  Run(10);
  EXPECT_THAT(results, ElementsAre("watched"));
}

TEST_F(Adverts, UnscriptedAdvertsCloseOnTheirOwnAfterTheirLengthEvenWithTheGamePaused) {
  HouseAdvertSettings settings = Unlimited();
  settings.rewardedSeconds = 3;
  ads().Configure(settings);
  // Game time stands still from here on, so the advert can end only if its countdown uses real
  // time. 140 frames give 2.8 s, short of the 3 s length, and 20 more give 3.2 s.
  world.SetTimeScale(0);
  ads().ShowRewardedVideo(Reward());
  ASSERT_TRUE(ads().panel().has_value());
  EXPECT_EQ(ads().panel()->kind, AdvertKind::RewardedVideo);
  EXPECT_EQ(ads().panel()->advertiser, "House");
  Run(140);  // 2.8 s of real time
  EXPECT_THAT(results, IsEmpty());
  Run(20);
  EXPECT_THAT(results, ElementsAre("watched"));
}

TEST_F(Adverts, AViewerWhoClosesAVideoEarlySkipsItAndOneWhoWaitsGetsTheReward) {
  HouseAdvertSettings settings = Unlimited();
  settings.autoClose = false;  // a windowed client: the viewer closes the panel
  settings.rewardedSeconds = 1;
  ads().Configure(settings);

  ads().ShowRewardedVideo(Reward());
  // 10 frames are 0.2 s of a 1 s video, so closing now earns nothing.
  Run(10);
  ads().ClosePanel();
  EXPECT_THAT(results, IsEmpty());  // delivered in the next frame, not inside the close
  Run(1);
  EXPECT_THAT(results, ElementsAre("skipped"));

  ads().ShowRewardedVideo(Reward());
  // 4 s is well past the 1 s length, but with autoClose off the panel stays. The reward is earned
  // by the time watched, and reported only once the viewer closes the panel.
  Run(200);
  EXPECT_TRUE(ads().panel().has_value());  // waits for the viewer
  ads().ClosePanel();
  Run(1);
  EXPECT_THAT(results, ElementsAre("skipped", "watched"));
}

TEST_F(Adverts, ARewardCallbackRunsExactlyOnceWhateverHappensAfterwards) {
  int calls = 0;
  ads().Script(AdOutcome::Watched);
  ads().ShowRewardedVideo([&](bool) { ++calls; });
  Run(1);
  // The video has already reported, so there is no panel to close. The extra frames give a second
  // delivery the chance to show up in the count.
  ads().ClosePanel();
  Run(50);
  EXPECT_EQ(calls, 1);
}

TEST_F(Adverts, ARequestWhileAnAdvertIsOnScreenIsRefused) {
  ads().Script(AdOutcome::Watched, 1);
  ads().Script(AdOutcome::Watched, 1);  // left for a later request
  ads().ShowRewardedVideo(Reward());
  // This request and the next are refused because the first video is on screen. The refused video
  // reports "skipped" in the next frame, ahead of the first video's own result, and the refused
  // interstitial reports nothing.
  ads().ShowRewardedVideo(Reward());
  ads().ShowInterstitial(Closed());
  Run(1);
  EXPECT_THAT(results, ElementsAre("skipped"));
  // Refused requests must not use up scripted outcomes: two were queued and only the first video
  // took one.
  EXPECT_EQ(ads().scriptedLeft(), 1u);
  Run(60);
  EXPECT_THAT(results, ElementsAre("skipped", "watched"));
}

TEST_F(Adverts, AnAdvertAskedForFromACallbackReportsInALaterFrame) {
  ads().Script(AdOutcome::Watched);
  ads().Script(AdOutcome::Watched);
  // The answer to the inner request must wait for frame 2. A delivery pass that went on to answers
  // added while it runs would report both in frame 1.
  ads().ShowRewardedVideo([&](bool) {
    results.push_back("first@" + std::to_string(world.frameCount()));
    ads().ShowRewardedVideo([&](bool) { results.push_back("second@" + std::to_string(world.frameCount())); });
  });
  Run(3);
  EXPECT_THAT(results, ElementsAre("first@1", "second@2"));
}

TEST_F(Adverts, ACallbackBoundToADestroyedComponentDoesNothing) {
  struct Placement : Component {
    void CompleteMethod(bool) { ++*calls; }
    // Points at a counter in the test, so the count can still be read after the component is gone.
    int* calls = nullptr;
  };
  int calls = 0;
  auto& placement = Object::Create("placement").AddComponent<Placement>();
  placement.calls = &calls;
  ads().Script(AdOutcome::Watched, 0.5f);
  // Passing the component with a member function, not a lambda, lets the service drop the call
  // when the component no longer exists.
  AdvertService::Instance().ShowRewardedVideo(placement, &Placement::CompleteMethod);
  Destroy(&placement.object());
  Run(50);
  EXPECT_EQ(calls, 0);
  // Losing the listener does not cancel the advert: it plays for its 0.5 s and is recorded as
  // watched.
  EXPECT_THAT(ads().served(), ::testing::SizeIs(1));
  EXPECT_EQ(ads().served()[0].outcome, AdOutcome::Watched);
}

TEST_F(Adverts, ABannerStaysUntilHiddenAndOnlyShowsWhenAvailable) {
  AdvertService& service = AdvertService::Instance();
  EXPECT_TRUE(service.IsBannerAvailable());
  service.ShowBanner(BannerPosition::Bottom, BannerType::SmartBanner);
  // A scene load must not take the banner away; it belongs to the service, not to a scene.
  world.LoadScene("A");
  Run(10);
  ASSERT_TRUE(ads().banner().has_value());
  EXPECT_EQ(ads().banner()->position, BannerPosition::Bottom);
  EXPECT_EQ(ads().banner()->type, BannerType::SmartBanner);
  // Showing a banner while one is up replaces it, with no HideBanner in between.
  service.ShowBanner(BannerPosition::Top, BannerType::Adaptive);
  EXPECT_EQ(ads().banner()->position, BannerPosition::Top);
  service.HideBanner();
  EXPECT_FALSE(ads().banner().has_value());
  // Hiding with no banner up must be harmless.
  service.HideBanner();

  HouseAdvertSettings settings = Unlimited();
  settings.bannerAvailable = false;
  ads().Configure(settings);
  EXPECT_FALSE(service.IsBannerAvailable());
  service.ShowBanner(BannerPosition::Bottom, BannerType::Banner);
  EXPECT_FALSE(ads().banner().has_value());
}

TEST_F(Adverts, NoInterstitialInStockMeansNoPanelAndNoCallback) {
  HouseAdvertSettings settings = Unlimited();
  settings.interstitialsAvailable = false;
  settings.rewardedAvailable = false;
  ads().Configure(settings);
  ads().ShowInterstitial(Closed());
  ads().ShowRewardedVideo(Reward());
  // 8 s leave ample time for a late panel or callback. Only the video reports, since its caller
  // waits for a yes or no.
  Run(400);
  EXPECT_FALSE(ads().panel().has_value());
  EXPECT_THAT(results, ElementsAre("skipped"));
}

TEST_F(Adverts, InterstitialsKeepTheirDistanceButRewardedVideosDoNot) {
  HouseAdvertSettings settings = Unlimited();
  settings.interstitialSeconds = 1;
  settings.rewardedSeconds = 1;
  settings.interstitialMinInterval = 30;
  ads().Configure(settings);
  ads().ShowInterstitial(Closed());
  Run(100);  // 2 s: closed
  // Only 2 s of the 30 s interval have passed. The refusal is logged and gives no callback, and it
  // does not hold up the rewarded video asked for next.
  ads().ShowInterstitial(Closed());  // too soon after the last one
  ads().ShowRewardedVideo(Reward());
  Run(100);
  EXPECT_THAT(results, ElementsAre("closed by House", "watched"));
  EXPECT_TRUE(world.log().Contains("less than 30 s ago"));
  // 200 frames have run already, so this brings the total to 1600, or 32 s, which is past the 30 s
  // interval.
  Run(1400);  // 30 s after the first one showed
  ads().ShowInterstitial(Closed());
  Run(100);
  EXPECT_THAT(results, ElementsAre("closed by House", "watched", "closed by House"));
}

TEST_F(Adverts, ANewSessionStartsWithoutInterstitials) {
  World fresh(TwoScenes());
  World::Scope inFresh(fresh);
  HouseAdverts& service = HouseAdverts::Current();
  HouseAdvertSettings settings;  // the rules as shipped
  settings.interstitialSeconds = 1;
  service.Configure(settings);
  service.Initialize();
  service.ShowInterstitial(Closed());
  service.ShowRewardedVideo(Reward());  // asked for by the player: no grace
  // 3100 frames are 62 s, just past the 60 s grace period. The loop steps fresh directly because
  // Run would step the fixture's own world.
  for (int i = 0; i < 3100; ++i) fresh.Step(0.02f);  // 62 s
  service.ShowInterstitial(Closed());
  for (int i = 0; i < 100; ++i) fresh.Step(0.02f);
  EXPECT_THAT(results, ElementsAre("watched", "closed by House"));
  EXPECT_TRUE(fresh.log().Contains("the session started less than 60 s ago"));
}

TEST_F(Adverts, ARewardedVideoCountsDownOnScreen) {
  HouseAdvertSettings settings = Unlimited();
  settings.rewardedSeconds = 4;
  ads().Configure(settings);
  EXPECT_FALSE(AdvertService::Instance().Showing().has_value());
  ads().ShowRewardedVideo(Reward());
  Run(50);  // 1 s
  auto shown = AdvertService::Instance().Showing();
  ASSERT_TRUE(shown.has_value());
  EXPECT_TRUE(shown->rewarded);
  // 50 frames take 1 s off the 4 s length. The tolerance of 0.05 s allows for an offset of up to
  // two frames.
  EXPECT_NEAR(shown->secondsLeft, 3.0f, 0.05f);
  Run(160);
  EXPECT_FALSE(AdvertService::Instance().Showing().has_value());
  EXPECT_THAT(results, ElementsAre("watched"));
}

TEST_F(Adverts, TheDebugSwitchComesFromTheSettingsAndDebugTextIsBounded) {
  EXPECT_FALSE(AdvertService::Instance().debug());
  HouseAdvertSettings settings = Unlimited();
  settings.debug = true;
  settings.debugLineLimit = 3;
  ads().Configure(settings);
  EXPECT_TRUE(AdvertService::Instance().debug());
  for (int i = 0; i < 5; ++i) AdvertService::Instance().ScreenWrite("line " + std::to_string(i));
  EXPECT_THAT(ads().debugLines(), ElementsAre("line 2", "line 3", "line 4"));
}

/// A store that outlives the worlds using it, as the device store outlives a launch.
class SharedStore final : public PrefsStore {
 public:
  // Holds a reference, not a copy. The world owns this wrapper and destroys it, while the store
  // behind it must outlive the world.
  explicit SharedStore(MemoryPrefsStore& store) : store_(store) {}
  std::optional<PrefValue> Get(std::string_view key) const override { return store_.Get(key); }
  void Set(std::string_view key, PrefValue value) override { store_.Set(key, std::move(value)); }
  bool Has(std::string_view key) const override { return store_.Has(key); }
  void Delete(std::string_view key) override { store_.Delete(key); }
  void DeleteAll() override { store_.DeleteAll(); }

 private:
  MemoryPrefsStore& store_;
};

TEST(AdvertConsent, TheAnswerIsKeptAcrossLaunches) {
  MemoryPrefsStore device;
  // Each call builds a new world over the same device store, which stands for starting the game
  // again on one device.
  const auto launch = [&] {
    WorldSettings settings;
    settings.prefs = std::make_unique<SharedStore>(device);
    return std::make_unique<World>(std::move(settings));
  };
  {
    auto first = launch();
    // Declared after the world, so it ends before the world is destroyed at the end of the block.
    World::Scope scope(*first);
    EXPECT_FALSE(AdvertService::Instance().ConsentWasRecorded());
    // A refusal is an answer too: after it ConsentWasRecorded must be true in the next launch,
    // although the consent itself is false.
    AdvertService::Instance().RecordConsent(false);
    EXPECT_EQ(HouseAdverts::Current().consent(), false);
  }
  {
    auto second = launch();
    World::Scope scope(*second);
    EXPECT_TRUE(AdvertService::Instance().ConsentWasRecorded());
    EXPECT_EQ(HouseAdverts::Current().consent(), false);
    AdvertService::Instance().RecordConsent(true);
    AdvertService::Instance().Initialize();
    HouseAdverts::Current().ShowRewardedVideo([](bool) {});
    ASSERT_TRUE(HouseAdverts::Current().panel().has_value());
    // The changed answer must reach the adverts: a panel opened after consent was given is marked
    // as personalised.
    EXPECT_TRUE(HouseAdverts::Current().panel()->personalised);
  }
}

}  // namespace
}  // namespace scramble::testing
