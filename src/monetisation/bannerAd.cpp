/*
 * Initialises the service in Awake, so the single availability check in Start comes after it; no
 * banner then means none later.
 */
#include "monetisation/bannerAd.h"

#include "platform/ads.h"

namespace scramble {

void bannerAd::Awake() { AdvertService::Instance().Initialize(); }

void bannerAd::Start() {
  AdvertService& ads = AdvertService::Instance();
  if (ads.IsBannerAvailable()) ads.ShowBanner(BannerPosition::Bottom, BannerType::SmartBanner);
}

void bannerAd::OnDestroy() { AdvertService::Instance().HideBanner(); }

}  // namespace scramble
