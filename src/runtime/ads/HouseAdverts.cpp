/*
 * Simulates an advert service inside a world: it decides whether an advert may be shown, keeps at
 * most one open with a timed panel, and reports back through callbacks. Initialize has to come
 * first, or requests are refused. Request either refuses or opens an advert, which ends through
 * ClosePanel or, if it ends by itself, through OnDeliver; both go through Finish. Refusals and
 * Finish only queue results in ready_, and OnDeliver, which World::Step calls once a frame, runs
 * the callbacks. served_ records each interstitial or rewarded request with its outcome, and the
 * player's consent lives in the world's preferences.
 */
#include "runtime/ads/HouseAdverts.h"

#include "platform/app.h"

#include <string>
#include <tuple>
#include <utility>

namespace scramble {

std::string_view OutcomeName(AdOutcome outcome) {
  switch (outcome) {
    case AdOutcome::Watched: return "watched";
    case AdOutcome::Skipped: return "skipped";
    case AdOutcome::NoneAvailable: return "none available";
  }
  return "unknown";
}

// The service belongs to the current world, so each world has its own adverts and history, and a
// current world must exist.
AdvertService& AdvertService::Instance() { return HouseAdverts::Current(); }

HouseAdverts& HouseAdverts::Current() { return World::Current().Service<HouseAdverts>(); }

HouseAdverts::HouseAdverts(World& world) : world_(world) {}

// An advert already open keeps its length and end time, which were copied when it opened.
void HouseAdverts::Configure(HouseAdvertSettings settings) {
  settings_ = std::move(settings);
  while (debugLines_.size() > settings_.debugLineLimit) debugLines_.pop_front();
}

// Queues the result of one future request, first in, first out. Negative seconds become zero, so
// that advert ends at the next delivery.
void HouseAdverts::Script(AdOutcome outcome, float seconds) {
  script_.emplace_back(outcome, seconds > 0 ? seconds : 0);
}

// Real time, so pausing or slowing the game does not hold up adverts.
double HouseAdverts::Now() const { return world_.realtimeSinceStartup(); }

void HouseAdverts::Initialize() {
  // A repeated call changes nothing, so the grace period keeps counting from the first.
  if (initialized_) return;
  initialized_ = true;
  initializedAt_ = Now();
  const std::optional<bool> answer = consent();
  Debug::Log(std::string("Advert service ready: house adverts, consent ") +
             (!answer ? "not recorded" : *answer ? "given" : "refused"));
}

void HouseAdverts::ShowInterstitial(ClosedCallback closed) {
  Request(AdvertKind::Interstitial, std::move(closed), nullptr);
}

void HouseAdverts::ShowRewardedVideo(CompletedCallback completed) {
  Request(AdvertKind::RewardedVideo, nullptr, std::move(completed));
}

void HouseAdverts::Request(AdvertKind kind, ClosedCallback closed, CompletedCallback completed) {
  const char* what = kind == AdvertKind::Interstitial ? "interstitial" : "rewarded video";
  // Logged before any check, so refused requests appear as well. The index is kept instead of a
  // reference, because served_ may grow before the advert ends.
  served_.push_back(Served{kind, world_.time(), world_.frameCount(), std::nullopt});
  const std::size_t index = served_.size() - 1;
  // Whatever happens, a rewarded video's callback runs once, and later: the caller may rely on
  // its state being unchanged until the call that asked for the advert has returned.
  const auto refuse = [&](LogLevel level, const std::string& why) {
    const std::string line = std::string("Advert service: no ") + what + " shown: " + why;
    level == LogLevel::Error ? Debug::LogError(line) : Debug::Log(line);
    served_[index].outcome = AdOutcome::NoneAvailable;
    // Only a rewarded request hears of a refusal, with false; an interstitial's closed callback is
    // not queued.
    if (completed) ready_.push_back(Ready{nullptr, std::move(completed), false});
  };
  if (!initialized_) {
    refuse(LogLevel::Error, "it was asked for before Initialize(); call Initialize() first");
    return;
  }
  if (open_) {
    refuse(LogLevel::Info, "another advert is on screen");
    return;
  }
  const double now = Now();
  // With a grace of 30 s and a start at 10, a request at 25 is refused and one at 40 passes.
  // Rewarded videos skip both this limit and the next.
  if (kind == AdvertKind::Interstitial && now - initializedAt_ < settings_.interstitialGraceSeconds) {
    refuse(LogLevel::Info, "the session started less than " +
                               std::to_string(static_cast<int>(settings_.interstitialGraceSeconds)) +
                               " s ago");
    return;
  }
  if (kind == AdvertKind::Interstitial && lastInterstitialAt_ &&
      now - *lastInterstitialAt_ < settings_.interstitialMinInterval) {
    refuse(LogLevel::Info, "the last one was shown less than " +
                               std::to_string(static_cast<int>(settings_.interstitialMinInterval)) +
                               " s ago");
    return;
  }

  AdOutcome outcome = AdOutcome::Watched;
  const float length =
      kind == AdvertKind::Interstitial ? settings_.interstitialSeconds : settings_.rewardedSeconds;
  float seconds = length;
  bool autoEnd = settings_.autoClose;
  // A script entry is used up only by a request that passed the checks above; a refused one leaves
  // it for the next. It overrides the availability settings and makes the advert end by itself
  // even with autoClose off.
  if (!script_.empty()) {
    std::tie(outcome, seconds) = script_.front();
    script_.pop_front();
    autoEnd = true;
  } else if (!(kind == AdvertKind::Interstitial ? settings_.interstitialsAvailable
                                                : settings_.rewardedAvailable)) {
    outcome = AdOutcome::NoneAvailable;
  }
  if (outcome == AdOutcome::NoneAvailable) {
    refuse(LogLevel::Info, "none available");
    return;
  }
  // Set only once the advert is certain to show, so refusals do not restart the minimum interval.
  if (kind == AdvertKind::Interstitial) lastInterstitialAt_ = now;

  std::string creative;
  if (!settings_.creatives.empty()) {
    // Creatives take turns: with three of them, a cursor of 4 picks index 1.
    creative = settings_.creatives[static_cast<std::size_t>(creativeCursor_) %
                                   settings_.creatives.size()];
    ++creativeCursor_;
  }
  // Until the player has agreed to personalised adverts, only non-personalised ones are served.
  const bool personalised = consent() == true;
  served_[index].personalised = personalised;
  panel_ = Panel{kind, settings_.network, std::move(creative), now, length, personalised};
  // The scripted seconds move only the end time; the panel keeps the normal length. A 2 s script
  // on a 15 s advert closes it after 2 s with 13 s still showing.
  open_ = Open{kind, std::move(closed), std::move(completed), outcome, now + seconds, autoEnd,
               index};
}

// Does nothing without an open advert. The slot is freed here, before the queued callbacks run, so
// a callback may ask for the next advert.
void HouseAdverts::Finish(AdOutcome outcome) {
  if (!open_) return;
  served_[open_->servedIndex].outcome = outcome;
  ready_.push_back(Ready{std::move(open_->closed), std::move(open_->completed),
                         outcome == AdOutcome::Watched});
  open_.reset();
  panel_.reset();
}

void HouseAdverts::ClosePanel() {
  if (!open_ || !panel_) return;
  // For a rewarded video shown at 100 with length 15, closing at 110 counts as skipped and at 115
  // as watched. An interstitial counts as watched whenever it is closed.
  const bool reachedEnd = Now() >= panel_->shownAt + panel_->length;
  Finish(open_->kind == AdvertKind::Interstitial || reachedEnd ? AdOutcome::Watched
                                                               : AdOutcome::Skipped);
}

void HouseAdverts::OnDeliver() {
  // Runs before the batch is taken, so an advert that ends now reports in this same call.
  if (open_ && open_->autoEnd && Now() >= open_->endsAt) Finish(open_->outcome);
  // Only what was ready before this phase: an advert asked for from a callback reports in a
  // later frame, so one delivery phase can never loop on itself.
  std::vector<Ready> batch = std::exchange(ready_, {});
  for (Ready& r : batch) {
    if (r.closed) r.closed(settings_.network);
    if (r.completed) r.completed(r.watched);
  }
}

bool HouseAdverts::IsBannerAvailable() const { return initialized_ && settings_.bannerAvailable; }

// A new banner replaces the current one, while a refused request leaves it in place. Banners use
// the first creative and do not move the cursor.
void HouseAdverts::ShowBanner(BannerPosition position, BannerType type) {
  if (!initialized_) {
    Debug::LogError("Advert service: a banner was asked for before Initialize(); call "
                    "Initialize() first");
    return;
  }
  if (!settings_.bannerAvailable) {
    Debug::Log("Advert service: no banner shown: none available");
    return;
  }
  std::string creative = settings_.creatives.empty() ? std::string() : settings_.creatives.front();
  banner_ = Banner{position, type, std::move(creative), consent() == true};
}

void HouseAdverts::HideBanner() { banner_.reset(); }

void HouseAdverts::ScreenWrite(std::string text) {
  // A limit of zero turns the lines off; otherwise the oldest make room for the new.
  if (settings_.debugLineLimit == 0) return;
  debugLines_.push_back(std::move(text));
  while (debugLines_.size() > settings_.debugLineLimit) debugLines_.pop_front();
}

// Has three answers: yes, no, and nothing recorded. A stored value that is not an int counts as
// not recorded, never as a refusal.
std::optional<bool> HouseAdverts::consent() const {
  auto value = world_.Prefs().Get(kConsentKey);
  if (!value) return std::nullopt;
  if (const int* i = std::get_if<int>(&*value)) return *i != 0;
  return std::nullopt;
}

std::optional<AdvertService::OnScreen> HouseAdverts::Showing() const {
  if (!panel_) return std::nullopt;
  const double left = panel_->shownAt + panel_->length - Now();
  // Time left stops at zero, because a panel without automatic ending may stay open past its
  // length.
  return OnScreen{panel_->kind == AdvertKind::RewardedVideo, left > 0 ? static_cast<float>(left) : 0.0f};
}

bool HouseAdverts::ConsentWasRecorded() const { return consent().has_value(); }

// Stored as an int because consent() accepts no other type.
void HouseAdverts::RecordConsent(bool accepted) { world_.Prefs().Set(kConsentKey, accepted ? 1 : 0); }

}  // namespace scramble
