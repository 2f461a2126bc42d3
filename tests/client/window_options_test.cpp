// The pause menu's options in a real window, operated with the pointer and the keys as a
// player would: into a round from the lobby, Escape, OPTIONS, and the advert consent switch.
#include "DrivenWindow.h"
#include "ScreenChecks.h"
#include "monetisation/m_Privacy.h"
#include "monetisation/m_Rating.h"
#include "runtime/prefs/SqlitePrefsStore.h"

#include <gtest/gtest.h>

namespace {

using driven::DrivenWindow;
using driven::Operable;
using driven::WidgetIn;
using nlohmann::json;

std::unique_ptr<scramble::PrefsStore> OpenPrefs(const std::filesystem::path& folder) {
  return scramble::SqlitePrefsStore::Open((folder / "prefs.sqlite").string(), {});
}
int IntPref(scramble::PrefsStore& store, const char* key) {
  const auto value = store.Get(key);
  return value && std::holds_alternative<int>(*value) ? std::get<int>(*value) : -1;
}

// The consent answer could only be given once, at the first start: the switch that changes it
// was never in the options the player can open.
TEST(PauseOptions, ThePlayerTurnsPersonalisedAdvertsOnAndTheStoredAnswerChanges) {
  const std::filesystem::path scratch = SCRAMBLE_SCRATCH;
  DrivenWindow window(scratch, "options-consent");
  {
    // A player who has been here before and said no to personalised adverts.
    auto prefs = OpenPrefs(window.dataFolder());
    prefs->Set(scramble::m_Privacy::kAcceptedKey, 1);
    prefs->Set(scramble::m_Privacy::kDeclinedKey, 0);
    prefs->Set(scramble::m_Rating::kRateTrueKey, 1);
    prefs->Set("Nickname", std::string("Tester"));
  }
  window.Start(std::string(SCRAMBLE_BINARY) + " play", "--bots 3 --seed 1 --mute --screenshot-every 0.4", 960, 540);
  auto lobby = window.WaitFor([](const json& r) { return r["scene"] == "MainScene" && Operable(r, "FindMatchButton"); }, 120);
  ASSERT_TRUE(lobby) << window.Log();
  ASSERT_TRUE(window.Click(*lobby, "FindMatchButton"));

  auto round = window.WaitFor([](const json& r) { return r["scene"] == "Game" && Operable(r, "PauseButton"); }, 180);
  ASSERT_TRUE(round) << "no round began\n" << window.Log();
  std::optional<json> menu;
  for (int tries = 0; tries < 3 && !menu; ++tries) {
    ASSERT_TRUE(window.Key("Escape"));
    menu = window.WaitFor([](const json& r) { return Operable(r, "OptionsButton"); }, 20);
  }
  ASSERT_TRUE(menu) << "Escape did not open the pause menu";
  ASSERT_TRUE(window.Click(*menu, "OptionsButton"));

  auto options = window.WaitFor([](const json& r) { return Operable(r, "PrivacyToggle"); }, 30);
  ASSERT_TRUE(options) << "the options show no consent switch";
  EXPECT_FALSE((*WidgetIn(*options, "PrivacyToggle"))["on"].get<bool>()) << "the switch does not show the stored refusal";
  EXPECT_TRUE(driven::ShowsText(*options, "PERSONALISED ADVERTS"));
  // The options card holds its new row: nothing overlaps, everything inside the window.
  for (auto faults : {screen_checks::Overlaps(*options), screen_checks::OutsideTheWindow(*options)}) {
    for (const std::string& f : faults) ADD_FAILURE() << f;
  }
  ASSERT_TRUE(window.Click(*options, "PrivacyToggle"));
  auto flipped = window.WaitFor([](const json& r) {
    const json* w = WidgetIn(r, "PrivacyToggle");
    return w && (*w)["on"].get<bool>();
  }, 30);
  EXPECT_TRUE(flipped) << "the switch did not turn on";
  window.Stop();

  auto prefs = OpenPrefs(window.dataFolder());
  EXPECT_EQ(IntPref(*prefs, scramble::m_Privacy::kAcceptedKey), 0) << "accepting stores buttonStateTrue 0";
  EXPECT_EQ(IntPref(*prefs, scramble::m_Privacy::kDeclinedKey), 1) << "and buttonStateFalse 1";
}

}  // namespace
