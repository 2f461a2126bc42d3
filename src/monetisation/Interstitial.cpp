/*
 * Requests adverts from the shared service and handles their results. The timed interstitial at
 * start has no close handler, whereas the one from exitShowAds reports its closing. A rewarded
 * video ends in CompleteMethod, which writes the unlock to the preferences and lets the shop work
 * out the rest from there.
 */
#include "monetisation/Interstitial.h"

#include "menus/Shop.h"
#include "monetisation/AdvertPlacement.h"
#include "platform/ads.h"
#include "platform/app.h"
#include "platform/prefs.h"
#include "platform/rendering.h"

namespace scramble {

void Interstitial::Awake() { AdvertService::Instance().Initialize(); }

void Interstitial::Start() { StartCoroutine(ShowOnStart()); }

Routine Interstitial::ShowOnStart() {
  co_await Seconds(kStartDelay);
  AdvertService::Instance().ShowInterstitial();
  Debug::Log("Interstitial show on start");
}

void Interstitial::exitShowAds() {
  AdvertService::Instance().ShowInterstitial(*this, &Interstitial::InterstitialClosed);
}

void Interstitial::ShowRewardedVideo() {
  AdvertService::Instance().ShowRewardedVideo(*this, &Interstitial::CompleteMethod);
}

void Interstitial::InterstitialClosed(std::string advertiser) {
  placements::ReportInterstitialClosed(advertiser);
}

void Interstitial::CompleteMethod(bool completed) {
  if (!completed) {
    Debug::Log(placements::kSkipped);
    return;
  }
  Debug::Log(placements::kGiveReward);
  // With no shop published the video is still logged, but nothing is unlocked.
  Shop* shop = Shop::instance.get().get();
  if (!shop) return;
  // The unlock must be stored first: CheckWatchAd reads this key to decide between selecting the
  // skin and showing the advert button again.
  PlayerPrefs::SetInt(Shop::UnlockKey(shop->currentId), 1);
  shop->CheckWatchAd();
  if (shop->confetti1) shop->confetti1->Play();
}

const MethodTable* Interstitial::Methods() const {
  static const MethodTable table =
      MethodTable::Of<Interstitial>()
          .Invokable("exitShowAds", &Interstitial::exitShowAds)
          .Invokable("ShowRewardedVideo", &Interstitial::ShowRewardedVideo)
          .Invokable("InterstitialClosed", &Interstitial::InterstitialClosed)
          .Invokable("CompleteMethod", &Interstitial::CompleteMethod);
  return &table;
}

}  // namespace scramble
