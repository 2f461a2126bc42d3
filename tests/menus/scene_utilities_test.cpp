// The small components scenes carry: their timings, their random draws and what they act on.

#include "menus/AudioWin.h"
#include "menus/DestroyAfterDelay.h"
#include "menus/DestroyOnMobile.h"
#include "menus/DisableAfterXSecondsV1.h"
#include "menus/EnableCursor.h"
#include "menus/EnableRandomChild.h"
#include "menus/EnableSoundTime.h"
#include "menus/Helper.h"
#include "menus/HideObjectsByName.h"
#include "menus/PressHandler1.h"
#include "menus/RandomSkybox.h"
#include "menus/RandomSound.h"
#include "menus/RandomText.h"
#include "menus/TimeToDestroy.h"
#include "menus/WaitForDestroyMetalBlood.h"
#include "menus/activeObject.h"
#include "menus/m_Quit.h"
#include "platform/app.h"
#include "platform/audio.h"
#include "platform/engine.h"
#include "platform/rendering.h"
#include "platform/ui.h"

#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <string>

namespace scramble {
namespace {

// Each test gets a fresh fixture and so a fresh world, which means objects, time, audio history
// and random draws don't carry over from one test to the next.
class SceneUtilitiesTest : public ::testing::Test {
 protected:
  // The fixed default seed makes the random draws repeat from run to run, so a test that collects
  // draws gives the same answer each time.
  explicit SceneUtilitiesTest(std::uint64_t seed = 1) : world(Settings(seed)), scope(world) {}
  // Static because it is called from the constructor's initialiser list, before any member exists.
  static WorldSettings Settings(std::uint64_t seed) {
    WorldSettings s;
    s.seed = seed;
    return s;
  }
  // All bounds in these tests are chosen around this 0.01 s step; a longer step would blur the
  // checks made just before and just after a change.
  void Frame() { world.Step(0.01f); }
  /// Frames until `seconds` have passed since `from`.
  void RunUntil(float from, float seconds) {
    while (Time::time() - from < seconds - 1e-6f) Frame();
  }

  // Must stay declared above `scope`: members are built in declaration order and destroyed in
  // reverse, so the scope is built on a live world and goes before it.
  World world;
  World::Scope scope;
};

/// A timed component: what it is given, what changes, how long after its start.
struct TimingCase {
  // Also used as the test's name suffix, so it may hold letters, digits and underscores only and
  // must be unique among the rows.
  const char* what;
  // Runs before the start time is read and before any frame, so whatever it sets on the component
  // is in place when the first frame comes.
  std::function<Object*(Object& self)> make;  // returns the object whose state changes
  // Gets both handles because they answer different questions: the raw pointer reads the active
  // flag, while the Ref can tell that the object has been destroyed.
  std::function<bool(Object* watched, const Ref<Object>& self)> changed;
  float seconds;
};

bool Shown(Object* o, const Ref<Object>&) { return o->activeSelf(); }
bool Hidden(Object* o, const Ref<Object>&) { return !o->activeSelf(); }
// Ignores the raw pointer on purpose: by then it may point to a destroyed object, whereas the Ref
// simply tests false.
bool Gone(Object*, const Ref<Object>& self) { return !self; }

class Timings : public SceneUtilitiesTest, public ::testing::WithParamInterface<TimingCase> {};

TEST_P(Timings, TheChangeComesAfterItsTimeAndNotBefore) {
  const TimingCase& c = GetParam();
  Object& self = Object::Create("Self");
  // Taken before the component is added, so that it follows the object through its destruction.
  Ref<Object> selfRef(self);
  Object* watched = c.make(self);
  const float start = Time::time();
  // For a 2 s row the bound is 1.985, so the loop stops at the 1.99 frame. For the 0.01 s row the
  // bound is negative, so no frame runs and the check sees the object just as it was built.
  RunUntil(start, c.seconds - 0.015f);  // frames of 0.01 s: the last frame before it is due
  EXPECT_FALSE(c.changed(watched, selfRef)) << c.what << " changed at " << Time::time() - start;
  // Measured from the same start, not added to the first run: a 2 s row goes on to about 2.02 s in
  // total, which leaves a little room for frame rounding.
  RunUntil(start, c.seconds + 0.02f);
  EXPECT_TRUE(c.changed(watched, selfRef)) << c.what << " unchanged at " << Time::time() - start;
}

INSTANTIATE_TEST_SUITE_P(
    Rows, Timings,
    ::testing::Values(
        TimingCase{"activeObjectShowsItsTargetAfter1001Milliseconds",
                   [](Object& self) {
                     Object& target = Object::Create("Target");
                     // Hidden first, so that the check before the due time has something to find
                     // unchanged.
                     target.SetActive(false);
                     self.AddComponent<activeObject>().timerobject = target;
                     return &target;
                   },
                   Shown, 1.001f},
        TimingCase{"activeObjectWithItsOwnTime",
                   [](Object& self) {
                     Object& target = Object::Create("Target");
                     target.SetActive(false);
                     auto& a = self.AddComponent<activeObject>();
                     a.timerobject = target;
                     // Set before the first frame; it replaces the default that the row above
                     // measures as about a second.
                     a.time = 0.3f;
                     return &target;
                   },
                   Shown, 0.3f},
        TimingCase{"DisableAfterXSecondsV1HidesItsObjectAfterTwoSeconds",
                   [](Object& self) {
                     self.AddComponent<DisableAfterXSecondsV1>();
                     // The component acts on the object that carries it, so the watched object is
                     // the same one.
                     return &self;
                   },
                   Hidden, 2},
        TimingCase{"DestroyAfterDelayAfterFifteenSeconds",
                   [](Object& self) {
                     self.AddComponent<DestroyAfterDelay>();
                     // Returned only to satisfy the signature; the check for this row looks at the
                     // Ref.
                     return &self;
                   },
                   Gone, 15},
        TimingCase{"TimeToDestroyAfterThreeSeconds",
                   [](Object& self) {
                     self.AddComponent<TimeToDestroy>();
                     return &self;
                   },
                   Gone, 3},
        TimingCase{"WaitForDestroyMetalBloodAfterTwoSeconds",
                   [](Object& self) {
                     self.AddComponent<WaitForDestroyMetalBlood>();
                     return &self;
                   },
                   Gone, 2},
        TimingCase{"DestroyOnMobileAtOnce",
                   [](Object& self) {
                     self.AddComponent<DestroyOnMobile>();
                     return &self;
                   },
                   Gone, 0.01f}),  // gone after the first frame
    [](const auto& info) { return std::string(info.param.what); });

TEST_F(SceneUtilitiesTest, activeObjectCountsItsTimeFromItsFirstFrameToTheMillisecond) {
  Object& target = Object::Create("Target");
  target.SetActive(false);
  Object::Create("Self").AddComponent<activeObject>().timerobject = target;
  world.Step(0.01f);
  // The count starts with the component's first frame, so the reference time is read after that
  // frame rather than at creation.
  const float first = Time::time();
  while (Time::time() - first < 0.99f) world.Step(0.01f);
  // The loop leaves about 0.99 s elapsed, so this odd step of about 0.0105 s lands on 1.0005 s,
  // just short of 1.001 s. The next step of 0.001 s reaches 1.0015 s and crosses it.
  world.Step(1.0005f - (Time::time() - first));
  EXPECT_FALSE(target.activeSelf()) << "shown at " << Time::time() - first;
  world.Step(0.001f);
  EXPECT_TRUE(target.activeSelf());
}

TEST_F(SceneUtilitiesTest, HidingItsObjectFirstStopsTheTimedShow) {
  Object& self = Object::Create("Self");
  Object& target = Object::Create("Target");
  target.SetActive(false);
  self.AddComponent<activeObject>().timerobject = target;
  Frame();
  // The frame before this lets the timer begin, so the test covers stopping a running count and
  // not one that was never started.
  self.SetActive(false);
  // Runs until world time 2 s, well past the 1.001 s at which the target would have been shown.
  RunUntil(0, 2);
  EXPECT_FALSE(target.activeSelf());
}

TEST_F(SceneUtilitiesTest, HideObjectsByNameHidesTheNamedObjectsWithinAFrameEveryTime) {
  Object::Create("Hider").AddComponent<HideObjectsByName>();
  Object& race = Object::Create("Race");
  // Placed under a parent to show that the search by name also reaches objects that are not at the
  // top level.
  Object& handle = Object::Create("Handle", &Object::Create("Panel"));
  Object& other = Object::Create("Other");
  Frame();
  EXPECT_FALSE(race.activeSelf());
  EXPECT_FALSE(handle.activeSelf());
  EXPECT_TRUE(other.activeSelf());
  // Shown again after having been hidden once: a component that did its work in its first frame
  // alone would leave it visible.
  race.SetActive(true);
  Frame();
  EXPECT_FALSE(race.activeSelf());
}

TEST_F(SceneUtilitiesTest, EnableRandomChildNeverShowsTheLastChild) {
  // Collects the chosen indexes over all rounds, since a single round can show only that one child
  // was picked.
  std::set<int> shown;
  for (int n = 0; n < 60; ++n) {
    Object& root = Object::Create("Root");
    for (int i = 0; i < 3; ++i) Object::Create("Child" + std::to_string(i), &root).SetActive(false);
    Object& single = Object::Create("Single");
    Object::Create("Only", &single).SetActive(false);
    Object& holder = Object::Create("Holder");
    // Kept inactive until the roots are assigned, because the pick is made when the holder becomes
    // active.
    holder.SetActive(false);
    auto& random = holder.AddComponent<EnableRandomChild>();
    random.rootTransforms = {Ref<Object>(root), Ref<Object>(single)};
    holder.SetActive(true);
    int count = 0;
    for (int i = 0; i < 3; ++i) {
      if (root.GetChild(i)->activeSelf()) {
        shown.insert(i);
        ++count;
      }
    }
    EXPECT_EQ(count, 1);
    // An only child is also the last one, yet it is still shown: the exclusion applies when there
    // is more than one child to choose from.
    EXPECT_TRUE(single.GetChild(0)->activeSelf());
  }
  // Sixty rounds are plenty for both 0 and 1 to turn up, so a missing 2 means the last child is
  // left out and not merely unlucky.
  EXPECT_EQ(shown, (std::set<int>{0, 1}));
}

TEST_F(SceneUtilitiesTest, EnableRandomChildWithoutRootsPicksAmongItsOwnChildren) {
  Object& self = Object::Create("Self");
  self.SetActive(false);
  Object::Create("A", &self).SetActive(false);
  Object::Create("B", &self).SetActive(false);
  self.AddComponent<EnableRandomChild>();
  self.SetActive(true);
  // With two children and the last one excluded, a single candidate remains, so the result can be
  // checked without regard to the seed.
  EXPECT_TRUE(self.GetChild(0)->activeSelf());
  EXPECT_FALSE(self.GetChild(1)->activeSelf());
}

TEST_F(SceneUtilitiesTest, RandomSkyboxSoundAndTextDrawEveryEntryOfTheirLists) {
  std::set<std::string> skies, clips, texts;
  // The rounds share one world, so each draws further along the same random sequence; with lists
  // of at most three entries, 40 rounds are enough to meet every one.
  for (int n = 0; n < 40; ++n) {
    Object& o = Object::Create("Random");
    auto& sky = o.AddComponent<RandomSkybox>();
    for (const char* name : {"Day", "Dusk", "Night"}) {
      Material m;
      m.name = name;
      sky.skyBox.push_back(m);
    }
    o.AddComponent<AudioSource>();
    o.AddComponent<RandomSound>().shoot = {AudioClip{"A", 1}, AudioClip{"B", 1}};
    o.AddComponent<Text>();
    o.AddComponent<RandomText>().randomTexts = {"tip one", "tip two"};
    Frame();
    skies.insert(RenderSettings::skybox()->name);
    // The history grows over the rounds, so the latest entry is the one this round's frame added.
    clips.insert(AudioListener::History().back().clip);
    // The component also records its draw in `shootClip`; comparing the two ensures the clip it
    // names is the one that was played.
    EXPECT_EQ(o.GetComponent<RandomSound>()->shootClip->name, AudioListener::History().back().clip);
    texts.insert(o.GetComponent<Text>()->text);
    // Removed so that the next round's sky, sound and text come from its own object.
    Destroy(&o);
  }
  EXPECT_EQ(skies, (std::set<std::string>{"Day", "Dusk", "Night"}));
  EXPECT_EQ(clips, (std::set<std::string>{"A", "B"}));
  EXPECT_EQ(texts, (std::set<std::string>{"tip one", "tip two"}));
}

TEST_F(SceneUtilitiesTest, EmptyListsAreReportedAndChangeNothing) {
  Object& o = Object::Create("Random");
  o.AddComponent<RandomSkybox>();
  o.AddComponent<AudioSource>();
  o.AddComponent<RandomSound>();
  // Starts with a visible text, so that an overwrite with an empty string would be noticed.
  o.AddComponent<Text>("as placed");
  o.AddComponent<RandomText>();
  Frame();
  EXPECT_FALSE(RenderSettings::skybox().has_value());
  EXPECT_TRUE(AudioListener::History().empty());
  EXPECT_EQ(o.GetComponent<Text>()->text, "as placed");
}

TEST_F(SceneUtilitiesTest, AudioWinPlaysItsClipOnItsSource) {
  Object& o = Object::Create("Winner");
  o.AddComponent<AudioSource>();
  o.AddComponent<AudioWin>().audioWin = AudioClip{"Fanfare", 2};
  Frame();
  // An assertion rather than an expectation, because `back()` on an empty history is undefined.
  // The exact count also rules out playing the clip twice.
  ASSERT_EQ(AudioListener::History().size(), 1u);
  EXPECT_EQ(AudioListener::History().back().clip, "Fanfare");
}

TEST_F(SceneUtilitiesTest, EnableSoundTimePlaysAgainEachTimeItsObjectIsShown) {
  Object& o = Object::Create("Panel");
  o.AddComponent<AudioSource>().SetClip(AudioClip{"Whoosh", 0.5f});
  o.AddComponent<EnableSoundTime>();
  for (int n = 0; n < 2; ++n) {
    // Read before the object is shown, so the delay is counted from the showing itself.
    const float shown = Time::time();
    // The object is created active, so the first pass needs no call; the second reactivates it
    // after the hide at the end of the loop.
    if (n > 0) o.SetActive(true);
    RunUntil(shown, 0.5f);
    ASSERT_EQ(AudioListener::History().size(), static_cast<std::size_t>(n + 1));
    // The sound comes 0.2 s after showing. The tolerance is far below one 0.01 s frame, so playing
    // a frame early or late fails.
    EXPECT_NEAR(AudioListener::History().back().time - shown, 0.2, 1e-4);
    o.SetActive(false);
    Frame();
  }
}

TEST_F(SceneUtilitiesTest, EnableCursorReleasesTheCursorWhenItsObjectIsShown) {
  Object& menu = Object::Create("Menu");
  menu.SetActive(false);
  menu.AddComponent<EnableCursor>();
  // The cursor is put in the opposite state first, so the values checked below must come from
  // showing the menu.
  Cursor::SetVisible(false);
  Cursor::SetLockState(CursorLockMode::Locked);
  menu.SetActive(true);
  // Checked without running a frame: the change has to happen inside the `SetActive` call.
  EXPECT_TRUE(Cursor::visible());
  EXPECT_EQ(Cursor::lockState(), CursorLockMode::None);
}

TEST_F(SceneUtilitiesTest, PressHandler1FiresOnThePressNotOnTheClick) {
  Object& button = Object::Create("Jump");
  int presses = 0;
  button.AddComponent<PressHandler1>().OnPress.AddListener([&] { ++presses; });
  // The false result says that nothing on the button took the click, and the count confirms that
  // the listener did not run.
  EXPECT_FALSE(EventSystem::PointerClick(button));
  EXPECT_EQ(presses, 0);
  EXPECT_TRUE(EventSystem::PointerDown(button));
  EXPECT_EQ(presses, 1);
}

TEST_F(SceneUtilitiesTest, QuitAsksTheApplicationToQuitAndHelperCallsEveryLevelUnlocked) {
  Object::Create("Quit").AddComponent<m_Quit>().Quit();
  EXPECT_TRUE(world.quitRequested());
  EXPECT_TRUE(Helper::isUnlocked(0, 80));
  // A negative level counts as unlocked too, so callers cannot use this as a range check.
  EXPECT_TRUE(Helper::isUnlocked(-5, 1));
}

}  // namespace
}  // namespace scramble
