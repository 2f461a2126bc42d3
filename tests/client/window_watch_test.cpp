// `scramble watch` in a window on a display of its own: the simulated match of a seed seen from
// one peer, then another (the keys switch), then through the free camera, with the report
// beside the view; and it is the very match `scramble sim` plays for the seed.
#include "DrivenWindow.h"

#include <gtest/gtest.h>
#include <stb_image.h>

#include <cstdio>
#include <map>
#include <set>

namespace {

using driven::DrivenWindow;
using nlohmann::json;

std::string OutputOf(const std::string& command) {
  std::string out;
  if (FILE* p = ::popen(command.c_str(), "r")) {
    char buffer[4096];
    for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, p)) > 0;) out.append(buffer, n);
    ::pclose(p);
  }
  return out;
}
/// The report from its first line ("Match of ...") up to the referee's word.
std::string ReportIn(const std::string& output) {
  const std::size_t from = output.find("Match of ");
  if (from == std::string::npos) return "";
  std::string report = output.substr(from);
  if (const std::size_t referee = report.find("Referee: "); referee != std::string::npos) report.erase(referee);
  return report;
}
/// The share of sampled pixels of the view (left of `right`) that differ between two PNGs.
double Differing(const std::string& a, const std::string& b, int right) {
  int wa = 0, ha = 0, wb = 0, hb = 0, channels = 0;
  unsigned char* pa = stbi_load(a.c_str(), &wa, &ha, &channels, 3);
  unsigned char* pb = stbi_load(b.c_str(), &wb, &hb, &channels, 3);
  double share = 0;
  if (pa && pb && wa == wb && ha == hb) {
    int differ = 0, samples = 0;
    for (int y = 0; y < ha; y += 7) {
      for (int x = 0; x < std::min(right, wa); x += 7, ++samples) {
        const std::size_t i = (static_cast<std::size_t>(y) * static_cast<std::size_t>(wa) + static_cast<std::size_t>(x)) * 3;
        if (std::abs(pa[i] - pb[i]) + std::abs(pa[i + 1] - pb[i + 1]) + std::abs(pa[i + 2] - pb[i + 2]) > 30) ++differ;
      }
    }
    share = samples ? static_cast<double>(differ) / samples : 0;
  }
  stbi_image_free(pa);
  stbi_image_free(pb);
  return share;
}

TEST(Watch, TheKeysShowOnePeerThenAnotherThenAFreeCameraBesideTheReportOfTheMatchSimPlays) {
  const std::filesystem::path scratch = SCRAMBLE_SCRATCH;
  DrivenWindow window(scratch, "watch-seed-1");
  window.Start(std::string(SCRAMBLE_BINARY) + " watch", "--seed 1 --players 8 --speed 16 --mute --quit-at-end --screenshot-every 1.5", 960, 540);

  // A round seen from the first peer's own camera, behind its avatar; then Tab, then peer 4's
  // key, then the free camera flown forward.
  auto behindOwnAvatar = [](const json& r, const std::string& view) {
    if (r["scene"] != "Game" || r.value("view", "") != view) return false;
    for (const auto& a : r["avatars"]) {
      if (a["local"].get<bool>() && a["onScreen"].get<bool>()) return true;
    }
    return false;
  };
  std::map<std::string, json> seen;  // by view
  auto first = window.WaitFor([&](const json& r) { return behindOwnAvatar(r, "AdaBot (peer 1)"); }, 120);
  ASSERT_TRUE(first) << window.Log();
  seen["AdaBot (peer 1)"] = *first;
  for (const auto& [key, view] : {std::pair{"Tab", "BoBot (peer 2)"}, std::pair{"4", "DexBot (peer 4)"}}) {
    ASSERT_TRUE(window.Key(key));
    auto shown = window.WaitFor([&](const json& r) { return behindOwnAvatar(r, view); }, 60);
    ASSERT_TRUE(shown) << "after " << key << " no screenshot is seen from behind " << view;
    seen[view] = *shown;
  }
  ASSERT_TRUE(window.Key("f"));
  ASSERT_TRUE(window.Hold("w", 1.5));
  window.SkipRecordsSoFar();
  auto flown = window.WaitFor([](const json& r) { return r.value("view", "") == "free camera"; }, 60);
  ASSERT_TRUE(flown) << "no screenshot through the free camera";
  seen["free camera"] = *flown;

  // Each peer's view is drawn in its own world (its own avatar is the local one on screen)
  // through its own camera (the name tag over its own head is not drawn; the others' are).
  std::set<std::string> others;
  for (const char* view : {"AdaBot (peer 1)", "BoBot (peer 2)", "DexBot (peer 4)"}) {
    const std::string self = std::string(view).substr(0, std::string(view).find(' '));
    for (const auto& t : seen[view]["texts"]) {
      if (t["kind"] != "name") continue;
      EXPECT_NE(t["text"], self) << view << " shows its own name tag: not its own camera";
      others.insert(t["text"].get<std::string>());
    }
  }
  EXPECT_GE(others.size(), 2u) << "the peers' views show hardly any other player";
  const int viewWidth = 960 - 960 * 3 / 10;
  EXPECT_GT(Differing(seen["DexBot (peer 4)"]["png"], seen["free camera"]["png"], viewWidth), 0.05)
      << "the free camera did not fly";

  // The panel beside the view tells the match's story.
  for (const auto& [view, record] : seen) {
    EXPECT_TRUE(driven::ShowsText(record, "WATCHING: seed 1, 8 players")) << view;
    EXPECT_TRUE(driven::ShowsText(record, "Seen from: " + view)) << view;
  }

  ASSERT_EQ(window.WaitForExit(240), 0) << "the window did not close at the end\n" << window.Log();
  const std::string watched = window.Log();
  EXPECT_NE(watched.find("Referee: every rule held and the peers agree"), std::string::npos) << watched;
  const std::string simulated = OutputOf(std::string(SCRAMBLE_BINARY) + " sim --seed 1 --players 8 --quiet 2>/dev/null");
  ASSERT_FALSE(ReportIn(simulated).empty()) << simulated;
  EXPECT_EQ(ReportIn(watched), ReportIn(simulated)) << "the window played another match than the simulation";
}

}  // namespace
