/*
 * Resets a frame's record and turns it into JSON, with colours as three-number arrays that leave
 * out alpha.
 */
#include "client/FrameRecord.h"

namespace scramble::client {

namespace {
nlohmann::json Rgb(const Color& c) { return nlohmann::json::array({c.r, c.g, c.b}); }
}  // namespace

void FrameRecord::Clear() { *this = FrameRecord{}; }

nlohmann::json FrameRecord::ToJson() const {
  nlohmann::json j;
  j["scene"] = scene;
  j["frame"] = frame;
  j["time"] = time;
  j["width"] = width;
  j["height"] = height;
  j["hasCamera"] = hasCamera;
  j["sky"] = Rgb(sky);
  // The key is absent when no ground was found, so a reader must test for it first.
  if (hasGround) j["ground"] = {{"color", Rgb(ground)}, {"x", groundScreen.x}, {"y", groundScreen.y}};
  j["renderers"] = renderers;
  j["particles"] = particles;
  // Created before the loop so that a frame without avatars still writes an empty array; the texts
  // below do the same.
  j["avatars"] = nlohmann::json::array();
  for (const DrawnAvatar& a : avatars) {
    j["avatars"].push_back({{"name", a.name}, {"color", Rgb(a.skin)}, {"x", a.screen.x}, {"y", a.screen.y},
                            {"onScreen", a.onScreen}});
  }
  j["texts"] = nlohmann::json::array();
  for (const DrawnText& t : texts) {
    j["texts"].push_back({{"text", t.text}, {"kind", t.kind}, {"object", t.object}, {"x", t.x}, {"y", t.y},
                          {"width", t.width}, {"height", t.height}});
  }
  return j;
}

}  // namespace scramble::client
