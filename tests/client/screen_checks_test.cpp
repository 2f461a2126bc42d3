// The window test's checks of a screen, each seen passing a sound screen and failing one that
// breaks it: small records and pictures made here.
#include "ScreenChecks.h"

#include <gtest/gtest.h>

namespace {

using nlohmann::json;
using namespace screen_checks;

json Widget(std::string object, std::string kind, float x, float y, float w, float h, bool interactive, bool modal = false) {
  return {{"object", object}, {"kind", kind}, {"x", x}, {"y", y}, {"width", w}, {"height", h}, {"interactive", interactive}, {"modal", modal}};
}

/// A 200 x 100 screen: a PLAY button and a QUIT button side by side, a dark HUD label at the top.
json SoundScreen() {
  json r = {{"width", 200}, {"height", 100}, {"avatars", json::array()}, {"texts", json::array()}, {"widgets", json::array()}};
  r["widgets"].push_back(Widget("Play", "button", 10, 60, 80, 30, true));
  r["widgets"].push_back(Widget("Quit", "button", 110, 60, 80, 30, true));
  r["widgets"].push_back(Widget("Score", "label", 80, 2, 40, 12, false));
  return r;
}

TEST(ScreenChecks, OverlapsOfWidgetsThePlayerOperates) {
  json r = SoundScreen();
  EXPECT_TRUE(Overlaps(r).empty());
  r["widgets"][1]["x"] = 60;  // QUIT over PLAY
  EXPECT_EQ(Overlaps(r), std::vector<std::string>{"Play overlaps Quit"});
  // A panel drawn over part of a button hides part of it; over the whole of it, the button takes
  // no clicks and is recorded so.
  r = SoundScreen();
  r["widgets"].push_back(Widget("Chat", "panel", 50, 50, 100, 50, false, true));
  EXPECT_EQ(Overlaps(r), (std::vector<std::string>{"Play overlaps Chat", "Quit overlaps Chat"}));
}

TEST(ScreenChecks, EverythingInsideTheWindow) {
  json r = SoundScreen();
  r["texts"].push_back({{"text", "Ada"}, {"kind", "name"}, {"x", -30}, {"y", 5}, {"width", 40}, {"height", 10}});
  EXPECT_TRUE(OutsideTheWindow(r).empty()) << "a name tag at the edge is part of the 3D view";
  r["widgets"][1]["x"] = 150;
  r["texts"].push_back({{"text", "FIND MATCH"}, {"kind", "button"}, {"x", 10}, {"y", 95}, {"width", 80}, {"height", 20}});
  EXPECT_EQ(OutsideTheWindow(r), (std::vector<std::string>{"Quit is not inside the window", "\"FIND MATCH\" is not inside the window"}));
}

TEST(ScreenChecks, LabelsReadAgainstWhatIsBehindThem) {
  // Letters in the left half of a 20 x 10 box, on a plain background.
  auto screen = [](std::array<unsigned char, 3> letters, std::array<unsigned char, 3> behind) {
    std::vector<unsigned char> rgb;
    for (int y = 0; y < 10; ++y) {
      for (int x = 0; x < 20; ++x) {
        const auto& c = x % 4 == 0 ? letters : behind;
        rgb.insert(rgb.end(), c.begin(), c.end());
      }
    }
    return rgb;
  };
  json r = {{"texts", json::array({{{"text", "GET READY"}, {"kind", "label"}, {"x", 0}, {"y", 0}, {"width", 20}, {"height", 10}, {"ink", {1, 1, 1}}}})}};
  const auto white = screen({255, 255, 255}, {20, 24, 40});
  EXPECT_TRUE(LowContrast(r, Picture{20, 10, &white}).empty());
  // The default dark grey on a dark sky.
  r["texts"][0]["ink"] = {0.196, 0.196, 0.196};
  const auto grey = screen({50, 50, 50}, {40, 60, 110});
  const auto faults = LowContrast(r, Picture{20, 10, &grey});
  ASSERT_EQ(faults.size(), 1u);
  EXPECT_NE(faults[0].find("GET READY"), std::string::npos);
  // Letters that do not show at all (a panel drawn over them) are not judged.
  const auto covered = screen({0, 0, 0}, {0, 0, 0});
  EXPECT_TRUE(LowContrast(r, Picture{20, 10, &covered}).empty());
}

TEST(ScreenChecks, OnlyTheHudCoversThePlayersAvatar) {
  json r = SoundScreen();
  r["avatars"].push_back({{"local", true}, {"onScreen", true}, {"box", {90, 10, 20, 40}}});
  r["avatars"].push_back({{"local", false}, {"onScreen", true}, {"box", {0, 0, 0, 0}}});
  EXPECT_TRUE(CoverTheAvatar(r).empty()) << "the HUD label at the top overlaps it and may";
  r["widgets"].push_back(Widget("ChatPanel", "panel", 60, 30, 80, 30, false, true));
  EXPECT_EQ(CoverTheAvatar(r), std::vector<std::string>{"ChatPanel covers the player's avatar"});
}

TEST(ScreenChecks, PromptsAndLevelOneCanBePressed) {
  json r = SoundScreen();
  EXPECT_TRUE(PromptButtons(r).empty()) << "no prompt shows";
  r["widgets"].push_back(Widget("PrivacyPanel", "panel", 0, 0, 200, 100, false, true));
  r["widgets"].push_back(Widget("PrivacyAcceptButton", "button", 20, 40, 60, 20, true));
  r["widgets"].push_back(Widget("PrivacyDeclineButton", "button", 120, 90, 60, 20, true));  // below the window
  EXPECT_EQ(PromptButtons(r), std::vector<std::string>{"PrivacyPanel: PrivacyDeclineButton cannot be pressed on screen"});
  r["widgets"].push_back(Widget("Level1", "button", -500, 10, 60, 40, true));
  EXPECT_EQ(Pressable(r, "Level1"), std::vector<std::string>{"Level1 cannot be pressed on screen"});
  r["widgets"].back()["x"] = 10;
  EXPECT_TRUE(Pressable(r, "Level1").empty());
}

}  // namespace
