#pragma once
// Checks of a drawn screen, from the client's record of what it drew (widgets, texts, the
// player's avatar) and the picture's pixels. Each returns what it found wrong, one line per
// fault; empty when the screen passes.
#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <map>
#include <string>
#include <vector>

namespace screen_checks {

struct Box {
  float x, y, w, h;
};
inline Box BoxOf(const nlohmann::json& j) { return {j["x"].get<float>(), j["y"].get<float>(), j["width"].get<float>(), j["height"].get<float>()}; }
inline bool Overlap(const Box& a, const Box& b, float slack = 0.5f) {
  return a.x + slack < b.x + b.w && b.x + slack < a.x + a.w && a.y + slack < b.y + b.h && b.y + slack < a.y + a.h;
}
inline bool Within(const Box& inner, const Box& outer, float slack = 0.5f) {
  return inner.x >= outer.x - slack && inner.y >= outer.y - slack && inner.x + inner.w <= outer.x + outer.w + slack &&
         inner.y + inner.h <= outer.y + outer.h + slack;
}

/// The picture: `width` x `height` RGB bytes, row by row from the top.
struct Picture {
  int width = 0, height = 0;
  const std::vector<unsigned char>* rgb = nullptr;
  std::array<float, 3> At(int x, int y) const {
    const std::size_t i = (static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x)) * 3;
    return {(*rgb)[i] / 255.0f, (*rgb)[i + 1] / 255.0f, (*rgb)[i + 2] / 255.0f};
  }
};

inline float Linear(float c) { return c <= 0.04045f ? c / 12.92f : std::pow((c + 0.055f) / 1.055f, 2.4f); }
inline float Luminance(std::array<float, 3> c) { return 0.2126f * Linear(c[0]) + 0.7152f * Linear(c[1]) + 0.0722f * Linear(c[2]); }
inline float Contrast(float a, float b) { return (std::max(a, b) + 0.05f) / (std::min(a, b) + 0.05f); }

/// No two widgets the player can operate overlap, and none is partly under a panel drawn over it.
inline std::vector<std::string> Overlaps(const nlohmann::json& record) {
  std::vector<std::string> faults;
  const auto& widgets = record["widgets"];
  for (std::size_t i = 0; i < widgets.size(); ++i) {
    if (!widgets[i]["interactive"].get<bool>()) continue;
    const Box a = BoxOf(widgets[i]);
    for (std::size_t j = i + 1; j < widgets.size(); ++j) {
      const Box b = BoxOf(widgets[j]);
      if (!Overlap(a, b)) continue;
      if (widgets[j]["interactive"].get<bool>() || (widgets[j]["modal"].get<bool>() && !Within(a, b))) {
        faults.push_back(widgets[i]["object"].get<std::string>() + " overlaps " + widgets[j]["object"].get<std::string>());
      }
    }
  }
  return faults;
}

/// Every widget and every text of the interface lies inside the window.
inline std::vector<std::string> OutsideTheWindow(const nlohmann::json& record) {
  std::vector<std::string> faults;
  const Box window{0, 0, record["width"].get<float>(), record["height"].get<float>()};
  for (const auto& w : record["widgets"]) {
    if (!Within(BoxOf(w), window)) faults.push_back(w["object"].get<std::string>() + " is not inside the window");
  }
  for (const auto& t : record["texts"]) {
    if (t["kind"] != "name" && !Within(BoxOf(t), window)) faults.push_back("\"" + t["text"].get<std::string>() + "\" is not inside the window");
  }
  return faults;
}

/// Every label that shows reads against what is drawn behind it: the contrast of its letters'
/// colour with the middle brightness of the other pixels of its box is at least 4.5:1. Texts
/// under a panel drawn over them, or whose letters do not show in their box, are left out.
inline std::vector<std::string> LowContrast(const nlohmann::json& record, const Picture& picture) {
  std::vector<std::string> faults;
  for (const auto& t : record["texts"]) {
    if (!t.contains("ink") || t.value("covered", false)) continue;
    const std::array<float, 3> ink{t["ink"][0].get<float>(), t["ink"][1].get<float>(), t["ink"][2].get<float>()};
    const Box b = BoxOf(t);
    const int x0 = std::max(0, static_cast<int>(b.x)), y0 = std::max(0, static_cast<int>(b.y));
    const int x1 = std::min(picture.width, static_cast<int>(b.x + b.w)), y1 = std::min(picture.height, static_cast<int>(b.y + b.h));
    std::vector<float> behind;
    int letters = 0;
    for (int y = y0; y < y1; ++y) {
      for (int x = x0; x < x1; ++x) {
        const auto p = picture.At(x, y);
        const float d = std::abs(p[0] - ink[0]) + std::abs(p[1] - ink[1]) + std::abs(p[2] - ink[2]);
        if (d < 0.12f) ++letters;
        else behind.push_back(Luminance(p));
      }
    }
    const std::size_t all = behind.size() + static_cast<std::size_t>(letters);
    if (all == 0 || letters * 100 < static_cast<int>(all) * 2 || behind.empty()) continue;
    std::nth_element(behind.begin(), behind.begin() + static_cast<std::ptrdiff_t>(behind.size() / 2), behind.end());
    const float ratio = Contrast(Luminance(ink), behind[behind.size() / 2]);
    if (ratio < 4.5f) faults.push_back("\"" + t["text"].get<std::string>() + "\" has a contrast of " + std::to_string(ratio) + ":1");
  }
  return faults;
}

/// Nothing but the HUD along the top of the window (and other players' name tags) covers the
/// player's own avatar.
inline std::vector<std::string> CoverTheAvatar(const nlohmann::json& record) {
  std::vector<std::string> faults;
  const float hudBottom = record["height"].get<float>() * 0.16f;
  for (const auto& a : record["avatars"]) {
    if (!a.value("local", false) || !a["onScreen"].get<bool>() || !a.contains("box")) continue;
    const Box avatar{a["box"][0].get<float>(), a["box"][1].get<float>(), a["box"][2].get<float>(), a["box"][3].get<float>()};
    if (avatar.h <= 0) continue;
    for (const auto& w : record["widgets"]) {
      const Box b = BoxOf(w);
      if (b.y + b.h <= hudBottom + 0.5f) continue;  // the HUD
      if (Overlap(b, avatar)) faults.push_back(w["object"].get<std::string>() + " covers the player's avatar");
    }
  }
  return faults;
}

/// The buttons of every prompt on screen can be pressed, inside the window.
inline std::vector<std::string> PromptButtons(const nlohmann::json& record) {
  static const std::map<std::string, std::vector<std::string>> kPrompts = {
      {"PrivacyPanel", {"PrivacyAcceptButton", "PrivacyDeclineButton"}},
      {"RatingPanel", {"RateNowButton", "RateLaterButton", "RateNeverButton"}},
      {"RatingPrompt", {"RateNowButton", "RateLaterButton", "RateNeverButton"}},
      {"Dialogue", {"CloseBtn", "AgainBtn"}},
      {"NicknamePanel", {"EnterNicknameButton"}},
      {"AdvertBackdrop", {"AdvertClose"}},
  };
  std::vector<std::string> faults;
  const Box window{0, 0, record["width"].get<float>(), record["height"].get<float>()};
  std::string topPrompt;  // the prompt drawn last is the one over the others
  for (const auto& w : record["widgets"]) {
    if (kPrompts.count(w["object"].get<std::string>())) topPrompt = w["object"];
  }
  if (topPrompt.empty()) return faults;
  for (const std::string& name : kPrompts.at(topPrompt)) {
    bool usable = false;
    for (const auto& w : record["widgets"]) {
      if (w["object"] == name && w["interactive"].get<bool>() && Within(BoxOf(w), window)) usable = true;
    }
    if (!usable) faults.push_back(topPrompt + ": " + name + " cannot be pressed on screen");
  }
  return faults;
}

/// A widget by object name is drawn inside the window for the player to press.
inline std::vector<std::string> Pressable(const nlohmann::json& record, const std::string& object) {
  const Box window{0, 0, record["width"].get<float>(), record["height"].get<float>()};
  for (const auto& w : record["widgets"]) {
    if (w["object"] == object && w["interactive"].get<bool>() && Within(BoxOf(w), window)) return {};
  }
  return {object + " cannot be pressed on screen"};
}

}  // namespace screen_checks
