/*
 * Hides the banner on destruction without checking whether one is shown.
 */
#include "monetisation/UpbannerAd.h"

#include "platform/ads.h"

namespace scramble {

void UpbannerAd::Awake() { AdvertService::Instance().Initialize(); }

void UpbannerAd::OnDestroy() { AdvertService::Instance().HideBanner(); }

}  // namespace scramble
