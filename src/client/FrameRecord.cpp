/*
 * Turns the record of one frame into a JSON object. The avatars, texts and widgets arrays are
 * written even when empty, in the order the record holds them. The view, ground and advert keys
 * appear only when they apply, so a reader must test for them.
 */
#include "client/FrameRecord.h"

namespace scramble::client {

namespace {
// Alpha is dropped: r 1, g 0.5, b 0 becomes [1, 0.5, 0].
nlohmann::json Rgb(const Color& c) { return nlohmann::json::array({c.r, c.g, c.b}); }
}  // namespace

// Assigning a fresh record restores the header's defaults, such as -1 for skinsUnlocked, so a new
// field needs no line here.
void FrameRecord::Clear() { *this = FrameRecord{}; }

nlohmann::json FrameRecord::ToJson() const {
  nlohmann::json j;
  j["scene"] = scene;
  j["frame"] = frame;
  j["time"] = time;
  j["width"] = width;
  j["height"] = height;
  if (!view.empty()) j["view"] = view;
  j["hasCamera"] = hasCamera;
  j["sky"] = Rgb(sky);
  if (hasGround) j["ground"] = {{"color", Rgb(ground)}, {"x", groundScreen.x}, {"y", groundScreen.y}};
  j["skinsUnlocked"] = skinsUnlocked;
  j["renderers"] = renderers;
  j["particles"] = particles;
  j["avatars"] = nlohmann::json::array();
  for (const DrawnAvatar& a : avatars) {
    j["avatars"].push_back({{"name", a.name}, {"color", Rgb(a.skin)}, {"x", a.screen.x}, {"y", a.screen.y},
                            {"onScreen", a.onScreen}, {"local", a.local}, {"action", a.action},
                            {"box", {a.boxX, a.boxY, a.boxWidth, a.boxHeight}}});
  }
  j["texts"] = nlohmann::json::array();
  for (const DrawnText& t : texts) {
    j["texts"].push_back({{"text", t.text}, {"kind", t.kind}, {"object", t.object}, {"x", t.x}, {"y", t.y},
                          {"width", t.width}, {"height", t.height}, {"ink", Rgb(t.ink)}, {"covered", t.covered}});
  }
  j["widgets"] = nlohmann::json::array();
  for (const DrawnWidget& w : widgets) {
    j["widgets"].push_back({{"object", w.object}, {"kind", w.kind}, {"x", w.x}, {"y", w.y}, {"width", w.width},
                            {"height", w.height}, {"interactive", w.interactive}, {"modal", w.modal}});
    // Only toggles carry this key; back() is the widget just pushed, so the push must come first.
    if (w.kind == "toggle") j["widgets"].back()["on"] = w.on;
  }
  if (advert) j["advert"] = {{"rewarded", advertRewarded}, {"secondsLeft", advertSecondsLeft}};
  return j;
}

}  // namespace scramble::client
