#pragma once
/// The advert service: interstitials, rewarded videos, banners and the player's consent.
///
/// One instance per world, made on first use by `AdvertService::Instance()` and living as long
/// as the world (it survives scene loads). Everything runs on the world's thread. Callbacks
/// never run inside the call that asked for the advert: they are delivered between frames, in
/// the frame's delivery phase, with the world current. A callback that refers to a component
/// should be made with `BindAlive` (or the member overloads below), so that it does nothing if
/// the component is gone by the time the advert closes.
///
/// Nothing here fails loudly: an advert that cannot be shown reports "not completed" to a
/// rewarded-video callback and simply does not appear otherwise; the reason goes to the
/// developer log.

#include "platform/bind.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace scramble {

enum class BannerPosition : std::uint8_t { Top, Bottom };
enum class BannerType : std::uint8_t { Banner, SmartBanner, Adaptive };

class AdvertService {
 public:
  /// Receives the name of the advert network that served the interstitial.
  using ClosedCallback = std::function<void(std::string advertiser)>;
  /// Receives whether the video was watched to the end.
  using CompletedCallback = std::function<void(bool completed)>;

  /// The current world's service, made on first use.
  static AdvertService& Instance();

  virtual ~AdvertService() = default;

  /// Starts the service. May be called any number of times; only the first call has an effect.
  virtual void Initialize() = 0;
  virtual bool isInitialized() const = 0;

  /// Shows a full-screen advert if one can be shown. `closed` (optional) runs once when the
  /// advert is closed; it does not run when no advert was shown.
  virtual void ShowInterstitial(ClosedCallback closed = nullptr) = 0;
  /// Shows a rewarded video. `completed` runs exactly once: true when the video was watched to
  /// the end, false when it was skipped, failed or could not be shown.
  virtual void ShowRewardedVideo(CompletedCallback completed) = 0;

  /// Whether a banner can be shown now.
  virtual bool IsBannerAvailable() const = 0;
  /// Shows a banner; it stays on screen until hidden. A new banner replaces the old one.
  virtual void ShowBanner(BannerPosition position, BannerType type) = 0;
  /// Removes whatever banner is shown, whoever showed it.
  virtual void HideBanner() = 0;

  /// Whether the service's settings ask for debug output.
  virtual bool debug() const = 0;
  /// Writes a line of debug text over the game.
  virtual void ScreenWrite(std::string text) = 0;

  /// Whether the player's consent answer has been recorded (it is kept across launches).
  virtual bool ConsentWasRecorded() const = 0;
  /// Records the player's answer: true means the player accepted personalised adverts.
  virtual void RecordConsent(bool accepted) = 0;

  /// What the player sees of a full-screen advert: whether it is a rewarded video, and the
  /// seconds left on its countdown (0 once it may be closed as watched).
  struct OnScreen {
    bool rewarded = false;
    float secondsLeft = 0;
  };
  /// The full-screen advert on screen now, if any.
  virtual std::optional<OnScreen> Showing() const = 0;
  /// The advert's close control, pressed by the player: an interstitial closes; a rewarded
  /// video closed before its countdown ends counts as skipped. The callback follows between
  /// frames. Nothing on screen: no effect.
  virtual void PressClose() = 0;

  // --- conveniences: callbacks bound to a component's life ---------------------------------
  template <class T, class C, class A>
  void ShowInterstitial(T& target, void (C::*closed)(A)) {
    ShowInterstitial(ClosedCallback(BindAlive(target, closed)));
  }
  template <class T, class C>
  void ShowRewardedVideo(T& target, void (C::*completed)(bool)) {
    ShowRewardedVideo(CompletedCallback(BindAlive(target, completed)));
  }
};

}  // namespace scramble
