// The one-minute countdown that lives for the whole run: one instance across scene loads, the
// dialogue after about a minute, paused while open, restarted by its buttons.

#include "match/TimeShow.h"
#include "platform/app.h"
#include "platform/engine.h"

#include <gtest/gtest.h>

namespace scramble {
namespace {

// Two scenes that each bring a countdown with its dialogue, as every round scene does.
std::shared_ptr<const Content> TwoScenesWithCountdowns() {
  auto content = std::make_shared<Content>();
  for (const char* name : {"First", "Second"}) {
    content->AddScene(name, [] {
      Object& root = Object::Create("TimeShow");
      auto& timer = root.AddComponent<TimeShow>();
      // As a child of the countdown's object, the dialogue shares its fate: it is kept with the
      // survivor and destroyed with a duplicate.
      Object& dialogue = Object::Create("Dialogue", &root);
      dialogue.SetActive(false);
      timer.Dialogue = &dialogue;
      // An ordinary object that ends with its scene, so finding one after the second load shows
      // that the new scene was really built.
      Object::Create("SceneContent");
    });
  }
  return content;
}

class TimeShowTest : public ::testing::Test {
 protected:
  TimeShowTest() : world(Settings()), scope(world) {}
  static WorldSettings Settings() {
    WorldSettings s;
    s.content = TwoScenesWithCountdowns();
    return s;
  }
  void RunFor(double seconds) {
    // 0.02f is slightly less than 0.02, so 50 steps can fall just short of 1 s; the 1e-6 margin in
    // the loop stops that from adding a 51st step.
    const double end = world.time() + seconds;
    while (world.time() + 1e-6 < end) world.Step(0.02f);
  }
  TimeShow& Instance() {
    TimeShow* t = TimeShow::instance.get().get();
    EXPECT_NE(t, nullptr);
    return *t;
  }
  bool DialogueOpen() { return Instance().Dialogue && Instance().Dialogue->activeSelf(); }

  // The world is declared before its scope, so it exists when the scope enters it and is destroyed
  // after the scope has left.
  World world;
  World::Scope scope;
};

TEST_F(TimeShowTest, TheFirstCountdownSurvivesSceneLoadsAndLaterOnesDestroyThemselves) {
  SceneManager::LoadScene("First");
  RunFor(5);
  TimeShow* first = &Instance();
  ASSERT_TRUE(first->started);
  const float secondsBefore = first->Seconds;

  SceneManager::LoadScene("Second");
  RunFor(2);
  EXPECT_EQ(FindObjectsOfType<TimeShow>().size(), 1u);
  EXPECT_EQ(&Instance(), first);
  // The log line shows that a second countdown did exist and removed itself; the count of one
  // alone would also hold if none had been created.
  EXPECT_TRUE(world.log().Contains("Desotyr Me"));
  EXPECT_NE(first->Seconds, secondsBefore) << "the surviving countdown stopped counting";
  ASSERT_NE(Object::Find("SceneContent"), nullptr) << "the second scene did not load";
}

TEST_F(TimeShowTest, DialogueOpensAfterAboutAMinuteAndPausesTheCountUntilReset) {
  SceneManager::LoadScene("First");
  RunFor(58.5);
  EXPECT_FALSE(DialogueOpen());
  RunFor(1.0);
  ASSERT_TRUE(DialogueOpen()) << "the first second is taken at once: the dialogue opens near 59 s";
  EXPECT_TRUE(Instance().Show);

  // A paused count must not move at all, so the values are compared exactly.
  const float minutes = Instance().Minutes, seconds = Instance().Seconds;
  RunFor(10);
  EXPECT_EQ(Instance().Minutes, minutes);
  EXPECT_EQ(Instance().Seconds, seconds);

  Instance().HideDialogue();
  EXPECT_FALSE(DialogueOpen());
  // Closed at 59.5 s and open by 60.5 s after the reset: a full 60 s, one second longer than the
  // first run.
  RunFor(59.5);
  EXPECT_FALSE(DialogueOpen()) << "after a reset the countdown runs the full minute";
  RunFor(1.0);
  EXPECT_TRUE(DialogueOpen());
}

TEST_F(TimeShowTest, ResetKeepsTheDialogueUpButRestartsTheCount) {
  SceneManager::LoadScene("First");
  RunFor(60);
  ASSERT_TRUE(DialogueOpen());
  // Show and Minutes change within the call itself, while the drop in Seconds needs the steps that
  // follow.
  Instance().ResetEvents();
  EXPECT_FALSE(Instance().Show);
  EXPECT_EQ(Instance().Minutes, 1);
  RunFor(5);
  EXPECT_LT(Instance().Seconds, 59) << "the count runs again after a reset";
}

}  // namespace
}  // namespace scramble
