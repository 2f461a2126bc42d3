// The rating, privacy and link prompts over several launches of one device: each launch is a
// new world on the same SQLite preference file.

#include "monetisation/LinkMobile.h"
#include "monetisation/PrivacyOption.h"
#include "monetisation/RatingAndroid.h"
#include "monetisation/m_Privacy.h"
#include "monetisation/m_Rating.h"
#include "platform/engine.h"
#include "platform/prefs.h"
#include "platform/ui.h"
#include "runtime/ads/HouseAdverts.h"
#include "runtime/prefs/SqlitePrefsStore.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <unistd.h>

namespace scramble {
namespace {

// Simulates several launches of the game on one device and checks what each prompt shows, stores
// and opens. Every launch builds a fresh world and menu, so only the preference file at the
// fixture's path carries an answer from one launch to the next. A test presses a button by calling
// the component's method directly, lets that launch go out of scope, then opens another on the
// same path. Results are read from visible objects, stored keys, the world's log, its opened
// addresses and the advert service.
constexpr const char* kStore = "https://store.example/scramble";

/// A menu screen with the three prompts; the panels start as the scene sets them (hidden).
void BuildMenu() {
  Object& privacyPanel = Object::Create("PrivacyPanel");
  privacyPanel.SetActive(true);  // the consent panel is shown unless the prompt hides it
  Object::Create("Privacy").AddComponent<m_Privacy>().privacyPannel = privacyPanel;

  Object& ratingPanel = Object::Create("RatingPanel");
  // Off at the start, so a visible panel proves that the prompt itself turned it on.
  ratingPanel.SetActive(false);
  m_Rating& rating = Object::Create("Rating").AddComponent<m_Rating>();
  rating.ratingPannel = ratingPanel;
  rating.gameLink = kStore;

  Object& android = Object::Create("RatingAndroid");
  android.AddComponent<RatingAndroid>().gameLink = kStore;
  Object::Create("Links").AddComponent<LinkMobile>();
}

/// One launch of the game on the device: a world on the store file, the menu loaded.
class Launch {
 public:
  explicit Launch(const std::string& path) : world(Settings(path)), scope(world) {
    world.LoadScene("Menu");
    // The scene is built by stepping, not by LoadScene itself, so the menu's objects can be found
    // only after these frames.
    world.Step(0.02f);
    world.Step(0.02f);
  }
  static WorldSettings Settings(const std::string& path) {
    auto content = std::make_shared<Content>();
    content->AddScene("Menu", BuildMenu);
    WorldSettings s;
    s.content = content;
    s.prefs = SqlitePrefsStore::Open(path, nullptr);
    return s;
  }
  // A hidden object and one that does not exist both give false, so a misspelt name would satisfy
  // a check that something is hidden.
  bool Shown(const char* name) const {
    Object* o = Object::Find(name);
    return o != nullptr;  // finds see active objects only
  }
  // The result is dereferenced without a null check, so T must be present in the menu when this is
  // called.
  template <class T>
  T& Get() const {
    return *FindObjectOfType<T>();
  }
  // Keeps a missing key apart from a stored 0, which matters because "never ask" stores 0.
  std::optional<int> Pref(const char* key) const {
    if (!PlayerPrefs::HasKey(key)) return std::nullopt;
    return PlayerPrefs::GetInt(key);
  }
  HouseAdverts& ads() const { return HouseAdverts::Current(); }

  // Order matters: world is constructed before the scope that refers to it, and the scope is
  // destroyed first. While the scope lives, static calls such as Object::Find and
  // PlayerPrefs::GetInt act on this launch's world.
  World world;
  World::Scope scope;
};

class Prompts : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = std::filesystem::temp_directory_path() /
          ("scramble-prompts-" + std::to_string(::getpid()) + "-" +
           ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::remove_all(dir);
    // A parameterised test's name contains a slash, as in "AreRememberedAcrossLaunches/rate_now",
    // so the path can be nested and needs its parents created too.
    std::filesystem::create_directories(dir);
    path = (dir / "prefs.db").string();
  }
  void TearDown() override { std::filesystem::remove_all(dir); }

  std::filesystem::path dir;
  std::string path;
};

TEST_F(Prompts, PrivacyOnAFreshInstallShowsThePanelAndStoresBothKeysAsOpen) {
  Launch first(path);
  EXPECT_TRUE(first.Shown("PrivacyPanel"));
  EXPECT_EQ(first.Pref(m_Privacy::kAcceptedKey), 1);
  EXPECT_EQ(first.Pref(m_Privacy::kDeclinedKey), 1);
  EXPECT_FALSE(first.ads().ConsentWasRecorded());
  EXPECT_FALSE(first.ads().isInitialized());
}

struct Answer {
  const char* what;
  void (m_Privacy::*press)();  // null: never answered
  std::optional<bool> consent;  // what the service holds from the second launch on
  /// What the service knew when it started, at the second and the third launch. A refusal is
  /// recorded after the service started at the second launch; it serves nothing personalised
  /// without an acceptance anyway.
  const char* atStart[2];
};

class PrivacyAnswers : public Prompts, public ::testing::WithParamInterface<Answer> {};

TEST_P(PrivacyAnswers, ReachTheServiceFromTheNextLaunchOn) {
  const Answer& a = GetParam();
  {
    // The inner block ends this launch before the next one opens the same preference file.
    Launch first(path);
    // The parentheses are needed to call through a member pointer; the never_answered row has a
    // null one and skips the press.
    if (a.press) (first.Get<m_Privacy>().*a.press)();
    EXPECT_EQ(first.Shown("PrivacyPanel"), a.press == nullptr);
    EXPECT_FALSE(first.ads().ConsentWasRecorded()) << "the service hears of it only next time";
  }
  for (int launch = 2; launch <= 3; ++launch) {
    Launch next(path);
    // Holds for never_answered as well: the panel comes up on the first launch only, whether or
    // not a button was pressed.
    EXPECT_FALSE(next.Shown("PrivacyPanel")) << "launch " << launch;
    EXPECT_TRUE(next.ads().isInitialized());
    EXPECT_EQ(next.ads().consent(), a.consent) << "launch " << launch;
    // Launch 2 reads atStart[0] and launch 3 reads atStart[1]. For a refusal that is "consent not
    // recorded", then "consent refused", although consent() is already false during launch 2.
    EXPECT_TRUE(next.world.log().Contains(a.atStart[launch - 2])) << "launch " << launch;
  }
}

INSTANTIATE_TEST_SUITE_P(Prompts, PrivacyAnswers,
                         ::testing::Values(Answer{"accept", &m_Privacy::consetnsTrue, true,
                                                  {"consent given", "consent given"}},
                                           Answer{"decline", &m_Privacy::consetnsFalse, false,
                                                  {"consent not recorded", "consent refused"}},
                                           Answer{"never_answered", nullptr, std::nullopt,
                                                  {"consent not recorded", "consent not recorded"}}),
                         [](const auto& info) { return std::string(info.param.what); });

/// Whether the adverts the service serves now are personalised (a rewarded video and a banner).
bool ServesPersonalised(const Launch& launch) {
  launch.ads().ShowRewardedVideo([](bool) {});
  launch.ads().ShowBanner(BannerPosition::Bottom, BannerType::Banner);
  EXPECT_FALSE(launch.ads().served().empty());
  EXPECT_EQ(launch.ads().served().back().personalised, launch.ads().banner()->personalised);
  return launch.ads().served().back().personalised;
}

TEST_F(Prompts, OnlyAnAcceptedConsentGetsPersonalisedAdvertsAndANeverAnsweredOneNone) {
  using Press = void (m_Privacy::*)();
  for (Press press : {Press{&m_Privacy::consetnsFalse}, Press{&m_Privacy::consetnsTrue}, Press{nullptr}}) {
    std::filesystem::remove(path);
    {
      Launch first(path);
      if (press) (first.Get<m_Privacy>().*press)();
    }
    for (int launch = 2; launch <= 3; ++launch) {
      Launch next(path);
      EXPECT_EQ(ServesPersonalised(next), press == &m_Privacy::consetnsTrue) << "launch " << launch;
      EXPECT_EQ(m_Privacy::StoredAnswer(),
                press ? std::optional<bool>(press == &m_Privacy::consetnsTrue) : std::nullopt);
    }
  }
}

// Once answered, the answer could never be changed: accepting after a refusal left the
// refusal's key in place, and the refusal was recorded after the acceptance at every start.
TEST_F(Prompts, TheAnswerCanBeChangedFromTheOptionsBothWays) {
  {
    Launch first(path);
    first.Get<m_Privacy>().consetnsFalse();
  }
  for (bool accept : {true, false, true}) {
    {
      Launch next(path);
      Object& options = Object::Create("Options");
      Toggle& toggle = options.AddComponent<Toggle>();
      options.AddComponent<PrivacyOption>().toggle = toggle;
      next.world.Step(0.02f);
      EXPECT_EQ(toggle.isOn(), !accept) << "the switch shows the stored answer";
      toggle.SetIsOn(accept);
      EXPECT_EQ(next.ads().consent(), accept) << "the service hears of it at once";
      EXPECT_EQ(ServesPersonalised(next), accept);
      EXPECT_EQ(next.Pref(m_Privacy::kAcceptedKey), accept ? 0 : 1);
      EXPECT_EQ(next.Pref(m_Privacy::kDeclinedKey), accept ? 1 : 0);
    }
    Launch later(path);
    EXPECT_EQ(later.ads().consent(), accept) << "and at every later start";
    EXPECT_EQ(ServesPersonalised(later), accept);
    EXPECT_FALSE(later.Shown("PrivacyPanel"));
  }
}

TEST_F(Prompts, RatingPanelShowsOnTheFirstStartOnly) {
  {
    Launch first(path);
    EXPECT_TRUE(first.Shown("RatingPanel"));
    // No button was pressed, so the first start alone stores this 1.
    EXPECT_EQ(first.Pref(m_Rating::kRateTrueKey), 1);
  }
  Launch second(path);
  EXPECT_FALSE(second.Shown("RatingPanel")) << "later starts leave it as the scene set it";
}

// Two of the three answers store 1, so the stored value cannot tell "rate now" from "ask later";
// the log text and the opened address do.
struct RatingAnswer {
  const char* what;
  void (m_Rating::*press)();
  int stored;
  const char* log;
  bool opensStore;
};

class RatingAnswers : public Prompts, public ::testing::WithParamInterface<RatingAnswer> {};

TEST_P(RatingAnswers, AreRememberedAcrossLaunches) {
  const RatingAnswer& a = GetParam();
  {
    Launch first(path);
    (first.Get<m_Rating>().*a.press)();
    EXPECT_FALSE(first.Shown("RatingPanel"));
    EXPECT_TRUE(first.world.log().Contains(a.log));
    // The empty check comes first so that back() is not called on an empty list.
    EXPECT_EQ(!first.world.openedUrls().empty() && first.world.openedUrls().back() == kStore,
              a.opensStore);
  }
  for (bool sceneShowsPanel : {false, true}) {
    Launch later(path);
    if (sceneShowsPanel) {
      // A screen that opens with the panel up: only "never ask" takes it down.
      Object* panel = later.Get<m_Rating>().ratingPannel.get();
      panel->SetActive(true);
      // Start is called by hand because the launch's own frames ran while the panel was still
      // hidden.
      later.Get<m_Rating>().Start();
      // A stored 0 must hide the panel and a stored 1 must leave it up. The pointer is used
      // because a lookup by name would miss a hidden panel.
      EXPECT_EQ(panel->activeSelf(), a.stored != 0) << a.what;
    } else {
      EXPECT_FALSE(later.Shown("RatingPanel"));
    }
    // Later starts, including the extra one above, must not overwrite the answer.
    EXPECT_EQ(later.Pref(m_Rating::kRateTrueKey), a.stored);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Prompts, RatingAnswers,
    ::testing::Values(RatingAnswer{"rate_now", &m_Rating::OkRateNow, 1, "rate true", true},
                      RatingAnswer{"never_ask", &m_Rating::OkNeverAsk, 0, "never ask", false},
                      RatingAnswer{"ask_later", &m_Rating::OkAskLater, 1, "will show again", false}),
    [](const auto& info) { return std::string(info.param.what); });

TEST_F(Prompts, TheOtherRatingPromptHidesAtOnceOnceAnswered) {
  struct Case {
    void (RatingAndroid::*press)();
    bool hiddenForGood;
    bool opensStore;
  };
  for (const Case& c : {Case{&RatingAndroid::OkAskLater, false, false},
                        Case{&RatingAndroid::OkNeverAsk, true, false},
                        Case{&RatingAndroid::OkRateNow, true, true}}) {
    // Each case begins as a fresh install, so an earlier "never ask" cannot hide the prompt from
    // the next case.
    std::filesystem::remove(path);
    {
      Launch first(path);
      ASSERT_TRUE(first.Shown("RatingAndroid"));
      (first.Get<RatingAndroid>().*c.press)();
      // This prompt has no separate panel: the object carrying the component is the one that
      // disappears.
      EXPECT_FALSE(first.Shown("RatingAndroid"));
      EXPECT_EQ(!first.world.openedUrls().empty(), c.opensStore);
    }
    Launch next(path);
    EXPECT_EQ(!next.Shown("RatingAndroid"), c.hiddenForGood);
    if (!c.hiddenForGood) {
      Object* prompt = Object::Find("RatingAndroid");
      // Switching the object off and on repeats whatever happens on enabling; a prompt that was
      // only put off must stay up through it.
      prompt->SetActive(false);
      prompt->SetActive(true);
      EXPECT_TRUE(prompt->activeSelf());
    }
  }
}

TEST_F(Prompts, MoreGamesOpensTheAddressItIsGiven) {
  Launch launch(path);
  launch.Get<LinkMobile>().moreGames("https://games.example/more");
  ASSERT_FALSE(launch.world.openedUrls().empty());
  EXPECT_EQ(launch.world.openedUrls().back(), "https://games.example/more");
}

}  // namespace
}  // namespace scramble
