// The pause menu as the round scene carries it: settings applied at every scene start through
// the widgets, each change applied and stored, shadows after a quality change, and the exit.

#include "content/PauseMenuContent.h"
#include "menus/PauseMenuScr.h"
#include "platform/app.h"
#include "platform/audio.h"
#include "platform/engine.h"
#include "platform/prefs.h"
#include "platform/rendering.h"
#include "platform/touch.h"
#include "platform/ui.h"

#include <gtest/gtest.h>

#include <memory>

namespace scramble {
namespace {

// Builds the real pause menu in a small world and follows each setting on its way from the stored
// preference through its widget to the engine and back into the preferences. Start() reloads the
// menu scene, so a test stores or changes a value, calls it again and reads what the new scene
// made of it. Preferences and engine settings outlast such a reload, so later steps of a test
// begin with what earlier ones left. The order of the scenes matters, because the exit loads its
// target by build index.
std::shared_ptr<const Content> MenuContent() {
  auto c = std::make_shared<Content>();
  c->AddScene("Boot", [] {});
  c->AddScene("Lobby", [] {});  // build index 1
  c->AddScene("Menu", [] { content::AddPauseMenu(Object::Create("Canvas")); });
  return c;
}

class PauseMenuTest : public ::testing::Test {
 protected:
  PauseMenuTest() : world(Settings()), scope(world) {}
  static WorldSettings Settings() {
    WorldSettings s;
    s.content = MenuContent();
    return s;
  }
  /// Starts (or restarts) the scene with the menu and runs its first frame.
  PauseMenuScr& Start() {
    SceneManager::LoadScene("Menu");
    world.Step(0.02f);
    world.Step(0.02f);
    return *FindObjectOfType<PauseMenuScr>();
  }
  template <class T>
  T& Widget(std::string_view name) {
    return *Object::Find("Canvas")->FindChild("PauseMenu/PanelOptions/OptionsCard/" + std::string(name))->GetComponent<T>();
  }
  void Run(float seconds) {
    for (float t = 0; t < seconds; t += 0.02f) world.Step(0.02f);
  }

  // Must stay ahead of scope, which enters this world on construction and leaves it on
  // destruction.
  World world;
  World::Scope scope;
};

TEST_F(PauseMenuTest, FirstLaunchAppliesAndStoresTheDefaultsThroughTheWidgets) {
  Start();
  EXPECT_EQ(QualitySettings::GetQualityLevel(), 2);
  // The fallback of -1 tells a default that was really stored from a key that is missing.
  EXPECT_EQ(PlayerPrefs::GetInt("QualitySettingsS", -1), 2);
  const QualityLevel& q = QualitySettings::current();
  EXPECT_EQ(q.shadows, ShadowQuality::Disable);
  EXPECT_EQ(q.shadowProjection, ShadowProjection::CloseFit);
  EXPECT_EQ(q.shadowCascades, 0);
  EXPECT_EQ(q.shadowDistance, 0);
  EXPECT_EQ(q.shadowNearPlaneOffset, 0);
  EXPECT_EQ(q.shadowCascade2Split, 0);
  EXPECT_EQ(q.shadowCascade4Split, Vector3(0, 0, 0));
  EXPECT_FALSE(RenderSettings::fog());
  // These odd spellings are the stored format. Changing one would leave values already stored
  // unrecognised, and an unrecognised value is not applied.
  EXPECT_EQ(PlayerPrefs::GetString("ShadowsS"), "Frye");
  EXPECT_EQ(PlayerPrefs::GetString("fogs"), "FogFalse");
  // The volume slider runs from 0 to 1: the default 2 comes back as 1.
  EXPECT_EQ(PlayerPrefs::GetFloat("VolumenMaster", -1), 1);
  EXPECT_EQ(AudioListener::volume(), 1);
  EXPECT_EQ(PlayerPrefs::GetFloat("SensX", -1), 2);
  // A scene start must not touch the exit counter; its key first appears with a press of the exit
  // button.
  EXPECT_FALSE(PlayerPrefs::HasKey("ScaredExit"));
}

TEST_F(PauseMenuTest, StoredValuesOutsideAWidgetsRangeComeBackClamped) {
  struct Case {
    const char* key;
    float stored;
    float applied;
  };
  // The slider clamps the stored number and the result is written back: 50 for SensX becomes
  // kSensitivityMax and -3 for the volume becomes 0, while 0.25 lies in range and returns
  // unchanged.
  for (const Case& c : {Case{"SensX", 50, content::kSensitivityMax}, Case{"SensX", 0, content::kSensitivityMin},
                        Case{"VolumenMaster", -3, 0}, Case{"VolumenMaster", 0.25f, 0.25f}}) {
    PlayerPrefs::SetFloat(c.key, c.stored);
    Start();
    EXPECT_EQ(PlayerPrefs::GetFloat(c.key, -1), c.applied) << c.key << " " << c.stored;
  }
  PlayerPrefs::SetInt("QualitySettingsS", 99);
  Start();
  // Levels count from 0, so the stored 99 ends at the size minus one, both in the engine and in
  // the preferences.
  const int last = static_cast<int>(QualitySettings::levels().size()) - 1;
  EXPECT_EQ(QualitySettings::GetQualityLevel(), last);
  EXPECT_EQ(PlayerPrefs::GetInt("QualitySettingsS"), last);
}

TEST_F(PauseMenuTest, EachChangeIsAppliedAtOnceAndLastsIntoTheNextScene) {
  Start();
  // The menu and its options panel are opened first, so the widgets are active when they are
  // worked.
  Object::Find("Canvas")->FindChild("PauseMenu")->SetActive(true);
  FindObjectOfType<PauseMenuScr>()->OptionsF();
  Widget<Slider>("VolumeSlider").Slide(0.4f);
  EXPECT_FLOAT_EQ(AudioListener::volume(), 0.4f);
  Widget<Slider>("SensitivitySlider").Slide(5);
  Widget<Toggle>("FogToggle").Click();
  EXPECT_TRUE(RenderSettings::fog());
  Widget<Toggle>("ShadowsToggle").Click();
  // A copy and not a reference, so it keeps these values when the dropdown below switches to
  // another level.
  const QualityLevel on = QualitySettings::current();
  EXPECT_EQ(on.shadows, ShadowQuality::All);
  EXPECT_EQ(on.shadowCascades, 1);
  EXPECT_EQ(on.shadowDistance, 15);
  EXPECT_EQ(on.shadowNearPlaneOffset, 2);
  // Both splits are running fractions of the shadow distance with each cascade twice as long as
  // the one before. At distance 15 the four-way split falls at 1, 3 and 7, giving lengths of 1, 2,
  // 4 and 8; the two-way split falls at 5.
  EXPECT_FLOAT_EQ(on.shadowCascade2Split, 1.0f / 3);
  EXPECT_EQ(on.shadowCascade4Split, Vector3(1.0f / 15, 3.0f / 15, 7.0f / 15));
  EXPECT_EQ(on.shadowProjection, ShadowProjection::CloseFit);  // left as it was
  Widget<Dropdown>("QualityDropdown").Choose(4);
  EXPECT_EQ(QualitySettings::GetQualityLevel(), 4);

  // The new level's own shadows are in force until the next scene start.
  EXPECT_EQ(QualitySettings::current().shadowDistance, QualitySettings::levels()[4].shadowDistance);
  EXPECT_EQ(PlayerPrefs::GetString("ShadowsS"), "Trye");

  // The engine is moved away from the stored values, 1 against 0.4 and fog off against on, so the
  // checks below pass only if the new scene applies them again.
  AudioListener::SetVolume(1);
  RenderSettings::SetFog(false);
  Start();
  EXPECT_EQ(QualitySettings::GetQualityLevel(), 4);
  // At a scene start the stored shadow choice has to be applied after the quality level. In the
  // reverse order the level's own shadow values would replace it.
  EXPECT_EQ(QualitySettings::current().shadowDistance, 15);
  EXPECT_EQ(QualitySettings::current().shadowCascades, 1);
  EXPECT_FLOAT_EQ(AudioListener::volume(), 0.4f);
  EXPECT_TRUE(RenderSettings::fog());
  EXPECT_EQ(PlayerPrefs::GetFloat("SensX"), 5);
  EXPECT_EQ(Widget<Slider>("SensitivitySlider").value(), 5);
}

TEST_F(PauseMenuTest, AStoredShadowOrFogValueOfAnyOtherSpellingLeavesTheEngineAlone) {
  PlayerPrefs::SetString("ShadowsS", "true");
  PlayerPrefs::SetString("fogs", "on");
  // Fog is on, the opposite of the default, so falling back to the default would show as a change.
  RenderSettings::SetFog(true);
  Start();
  // Nothing is stored for the quality, so the default level 2 applies; comparing the whole level
  // shows that no shadow field was altered.
  EXPECT_EQ(QualitySettings::current(), QualitySettings::levels()[2]);
  EXPECT_TRUE(RenderSettings::fog());
  EXPECT_EQ(PlayerPrefs::GetString("ShadowsS"), "true");
}

TEST_F(PauseMenuTest, EscapeOpensTheMenuAndReleasesTheCursorAndTheOptionsButtonsShowTheirPanel) {
  Start();
  Cursor::SetVisible(false);
  Cursor::SetLockState(CursorLockMode::Locked);
  TouchControls::Scripted().Tap(KeyCode::Escape);
  world.Step(0.02f);
  ASSERT_NE(Object::Find("Canvas/PauseMenu"), nullptr);
  EXPECT_TRUE(Cursor::visible());
  EXPECT_EQ(Cursor::lockState(), CursorLockMode::None);
  Object::Find("Canvas/PauseMenu/Card/OptionsButton")->GetComponent<Button>()->Click();
  EXPECT_NE(Object::Find("Canvas/PauseMenu/PanelOptions"), nullptr);
  Object::Find("Canvas/PauseMenu/PanelOptions/OptionsCard/CloseOptionsButton")->GetComponent<Button>()->Click();
  EXPECT_EQ(Object::Find("Canvas/PauseMenu/PanelOptions"), nullptr);
  Object::Find("Canvas/PauseMenu/Card/ResumeButton")->GetComponent<Button>()->Click();
  EXPECT_EQ(Object::Find("Canvas/PauseMenu"), nullptr);
}

TEST_F(PauseMenuTest, ExitCountsEachPressAndLoadsBuildIndexOneSevenSecondsLater) {
  Start();
  // Half speed makes the return to 1 visible when the exit is pressed.
  Time::SetTimeScale(0.5f);
  PauseMenuScr& menu = *FindObjectOfType<PauseMenuScr>();
  menu.GameExitF();
  EXPECT_EQ(PlayerPrefs::GetInt("ScaredExit"), 1);
  EXPECT_EQ(Time::timeScale(), 1);
  // Taken at the first press, which sets the moment of the load: two more presses a second later
  // raise the count but do not postpone it.
  const float pressed = Time::time();
  Run(1);
  menu.GameExitF();
  menu.GameExitF();
  EXPECT_EQ(PlayerPrefs::GetInt("ScaredExit"), 3);
  while (Time::time() - pressed < 6.95f) world.Step(0.02f);
  // Still the menu at about 6.95 s after the first press; the 0.1 s that follows carries the time
  // past 7 s.
  EXPECT_EQ(SceneManager::GetActiveScene().name, "Menu");
  Run(0.1f);
  EXPECT_EQ(SceneManager::GetActiveScene().name, "Lobby");
  // The routines still waiting ended with their scene: the count stays.
  Run(2);
  // By now about 9 s have passed since the first press, beyond the 8 s at which the waits of the
  // later two would have ended.
  EXPECT_EQ(PlayerPrefs::GetInt("ScaredExit"), 3);
}

}  // namespace
}  // namespace scramble
