#include "bots/BotLobbyChores.h"

#include "platform/ads.h"
#include "platform/app.h"
#include "platform/engine.h"
#include "platform/ui.h"

#include <functional>
#include <string_view>

namespace scramble::bots {

namespace {
constexpr int kMostBrowses = 12;  // a full turn of the shop and then some: every skin is owned

/// An active, interactable button by object name.
Button* ButtonNamed(std::string_view name) {
  Object* o = Object::Find(name);
  Button* b = o ? o->GetComponent<Button>() : nullptr;
  return b && b->isActiveAndEnabled() && b->interactable() ? b : nullptr;
}

bool Shown(std::string_view name) { return Object::Find(name) != nullptr; }
}  // namespace

namespace {
/// A draw with the given chance; certain outcomes take nothing from the world's random numbers,
/// so a bot that never shops leaves the rest of its match as it was.
bool Chance(float chance) {
  if (chance <= 0) return false;
  if (chance >= 1) return true;
  return Random::Range(0.0f, 1.0f) < chance;
}
}  // namespace

void BotLobbyChores::Decide(const std::string& nickname, float videoChance, float skipChance) {
  // How a player answers prompts is a habit of theirs, not luck of the moment.
  personality_ = static_cast<unsigned>(std::hash<std::string>{}(nickname) % 1000003);
  wantsSkin_ = Chance(videoChance);
  skipsVideo_ = wantsSkin_ && Chance(skipChance);
}

bool BotLobbyChores::After(const std::string& what, float minSeconds, float maxSeconds) {
  const float now = Time::time();
  if (situation_ != what) {
    situation_ = what;
    readyAt_ = now + (maxSeconds > minSeconds ? Random::Range(minSeconds, maxSeconds) : minSeconds);
  }
  if (now < readyAt_) return false;
  situation_.clear();
  return true;
}

bool BotLobbyChores::Busy(bool beforeFirstMatch) {
  AdvertService& ads = AdvertService::Instance();
  if (auto showing = ads.Showing()) {
    if (!showing->rewarded) {
      // The close control of an interstitial, once the player has found it.
      if (After("interstitial", 0.4f, 1.0f)) ads.PressClose();
    } else if (skipsVideo_ && After("video", 0.8f, 1.5f)) {
      ads.PressClose();
    }
    return true;
  }
  // The consent panel is drawn over the rating panel: answer it first.
  // Prompts are answered as quickly as players who have seen them in every other game.
  if (Shown("PrivacyPanel")) {
    if (After("privacy", 0.3f, 0.3f)) {
      const bool accept = personality_ % 5 < 3;
      if (Button* b = ButtonNamed(accept ? "PrivacyAcceptButton" : "PrivacyDeclineButton")) b->Click();
    }
    return true;
  }
  if (Shown("RatingPanel")) {
    if (After("rating", 0.3f, 0.3f)) {
      const unsigned draw = personality_ / 5 % 20;
      const char* answer = draw < 12 ? "RateLaterButton" : draw < 17 ? "RateNeverButton" : "RateNowButton";
      if (Button* b = ButtonNamed(answer)) b->Click();
    }
    return true;
  }
  return beforeFirstMatch && ShopErrand();
}

bool BotLobbyChores::ShopErrand() {
  if (!wantsSkin_ || videoRequested_) return false;
  if (Button* watch = ButtonNamed("WatchAdButton")) {
    if (After("watch", 0.2f, 0.5f)) {
      watch->Click();
      videoRequested_ = true;
    }
    return true;
  }
  if (browses_ >= kMostBrowses) return false;
  Button* next = ButtonNamed("NextSkinButton");
  if (!next) return false;
  if (After("browse", 0.15f, 0.35f)) {
    next->Click();
    ++browses_;
  }
  return true;
}

}  // namespace scramble::bots
