#pragma once
// The advert service of our runtime: house adverts, served from the game's own inventory.
//
// Full-screen adverts are panels of our own (state that the windowed client draws, with a close
// button); the banner is a strip at the top or bottom. A panel closes on its own after its
// length (headless worlds have no viewer), or earlier when the viewer closes it: closing a
// rewarded video before its end counts as skipped. Tests script the outcome of the next
// requests (watched, skipped, none available) and how long each takes. Lengths run on the
// world's unscaled clock, so pausing the game with the time scale does not freeze an advert.
//
// Rules of the service: no interstitial in the first `interstitialGraceSeconds` of a session,
// and at most one per `interstitialMinInterval` seconds after that (the player is not shown one
// on every screen change); rewarded videos, which the player asks for,
// are never limited. Until the player's consent to personalised adverts is recorded, every
// advert served is a non-personalised one, and each record says which kind was served.

#include "platform/ads.h"
#include "platform/engine.h"

#include <deque>
#include <optional>
#include <string>
#include <vector>

namespace scramble {

enum class AdvertKind : std::uint8_t { Interstitial, RewardedVideo };

/// What happens to one scripted request.
enum class AdOutcome : std::uint8_t {
  Watched,        ///< shown and watched to the end (an interstitial: shown and closed)
  Skipped,        ///< shown and closed early: a rewarded video reports not completed
  NoneAvailable,  ///< nothing to show: no panel; a rewarded video reports not completed
};

std::string_view OutcomeName(AdOutcome outcome);

struct HouseAdvertSettings {
  bool debug = false;                ///< the service's debug switch
  std::string network = "House";     ///< the advertiser name passed to closed callbacks
  bool interstitialsAvailable = true;
  bool rewardedAvailable = true;
  bool bannerAvailable = true;
  float interstitialSeconds = 5;     ///< how long a panel stays before it closes itself
  float rewardedSeconds = 3;         ///< length of a rewarded video (its on-screen countdown)
  /// Frequency rule: unscaled seconds from one interstitial shown to the next; a request in
  /// between shows nothing. Rewarded videos, which the player asks for, are not limited.
  float interstitialMinInterval = 30;
  /// Frequency rule: no interstitial in the first seconds after the service started, so a new
  /// session (a first launch with its prompts above all) begins with the game, not an advert.
  float interstitialGraceSeconds = 60;
  bool autoClose = true;             ///< panels close at their end without a viewer
  std::size_t debugLineLimit = 20;   ///< on-screen debug lines kept
  /// The house adverts served in turn (their titles; the windowed client draws the panel).
  std::vector<std::string> creatives{"New skins every week", "Invite your friends",
                                     "Climb the leaderboard"};
};

class HouseAdverts final : public AdvertService, public WorldService {
 public:
  /// A full-screen advert on screen.
  struct Panel {
    AdvertKind kind;
    std::string advertiser;
    std::string creative;     ///< which house advert is shown
    double shownAt = 0;       ///< unscaled time
    float length = 0;         ///< seconds until it ends
    bool personalised = false;
  };
  struct Banner {
    BannerPosition position;
    BannerType type;
    std::string creative;
    bool personalised = false;
  };
  /// One request and how it ended, for tests.
  struct Served {
    AdvertKind kind;
    double requestedAt;       ///< game time of the request
    int frame;
    std::optional<AdOutcome> outcome;  ///< none while the panel is still up
    /// Whether a personalised advert was served: only once the player's consent to it is
    /// recorded. False for requests that showed nothing.
    bool personalised = false;
  };

  explicit HouseAdverts(World& world);

  /// The current world's house service (the same object as AdvertService::Instance()).
  static HouseAdverts& Current();

  void Configure(HouseAdvertSettings settings);
  const HouseAdvertSettings& settings() const { return settings_; }

  /// Queues the outcome of the next full-screen request, taken `seconds` (unscaled) after it.
  void Script(AdOutcome outcome, float seconds = 0);
  std::size_t scriptedLeft() const { return script_.size(); }

  // --- AdvertService -------------------------------------------------------------------------
  using AdvertService::ShowInterstitial;
  using AdvertService::ShowRewardedVideo;
  void Initialize() override;
  bool isInitialized() const override { return initialized_; }
  void ShowInterstitial(ClosedCallback closed = nullptr) override;
  void ShowRewardedVideo(CompletedCallback completed) override;
  bool IsBannerAvailable() const override;
  void ShowBanner(BannerPosition position, BannerType type) override;
  void HideBanner() override;
  bool debug() const override { return settings_.debug; }
  void ScreenWrite(std::string text) override;
  bool ConsentWasRecorded() const override;
  void RecordConsent(bool accepted) override;
  std::optional<OnScreen> Showing() const override;
  void PressClose() override { ClosePanel(); }

  // --- what the windowed client draws -------------------------------------------------------
  const std::optional<Panel>& panel() const { return panel_; }
  const std::optional<Banner>& banner() const { return banner_; }
  const std::deque<std::string>& debugLines() const { return debugLines_; }
  /// The viewer closes the panel: an interstitial is closed, a rewarded video counts as watched
  /// only if it has reached its end. The callback follows in the next delivery phase.
  void ClosePanel();

  /// The consent answer, if recorded.
  std::optional<bool> consent() const;
  const std::vector<Served>& served() const { return served_; }

  /// The preference key under which the consent answer is kept (int: 1 accepted, 0 refused).
  static constexpr std::string_view kConsentKey = "AdvertServiceConsent";

  void OnDeliver() override;

 private:
  struct Open {
    AdvertKind kind;
    ClosedCallback closed;
    CompletedCallback completed;
    AdOutcome outcome;       // what the end of the panel reports
    double endsAt;           // unscaled time at which it ends on its own
    bool autoEnd;            // whether it ends on its own
    std::size_t servedIndex;
  };
  struct Ready {
    ClosedCallback closed;
    CompletedCallback completed;
    bool watched;
  };

  void Request(AdvertKind kind, ClosedCallback closed, CompletedCallback completed);
  void Finish(AdOutcome outcome);
  double Now() const;

  World& world_;
  HouseAdvertSettings settings_;
  bool initialized_ = false;
  std::deque<std::pair<AdOutcome, float>> script_;
  std::optional<Panel> panel_;
  std::optional<Open> open_;
  std::optional<Banner> banner_;
  std::vector<Ready> ready_;  // results to deliver in the next delivery phase
  std::deque<std::string> debugLines_;
  std::vector<Served> served_;
  int creativeCursor_ = 0;
  std::optional<double> lastInterstitialAt_;  // unscaled time the last interstitial showed
  double initializedAt_ = 0;                  // unscaled time of the first Initialize()
};

}  // namespace scramble
