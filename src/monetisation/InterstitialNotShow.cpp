/*
 * Passes advert requests from the scene's controls to the shared service, together with the member
 * function that receives the result. Both results go on to the shared placement helpers, which
 * only write log lines, so no state is kept here.
 */
#include "monetisation/InterstitialNotShow.h"

#include "monetisation/AdvertPlacement.h"
#include "platform/ads.h"

namespace scramble {

void InterstitialNotShow::Awake() { AdvertService::Instance().Initialize(); }

void InterstitialNotShow::exitShowAds() {
  AdvertService::Instance().ShowInterstitial(*this, &InterstitialNotShow::InterstitialClosed);
}

void InterstitialNotShow::ShowRewardedVideo() {
  AdvertService::Instance().ShowRewardedVideo(*this, &InterstitialNotShow::CompleteMethod);
}

void InterstitialNotShow::InterstitialClosed(std::string advertiser) {
  placements::ReportInterstitialClosed(advertiser);
}

// The service passes true for a video watched to the end; either value changes only which line is
// logged.
void InterstitialNotShow::CompleteMethod(bool completed) {
  placements::ReportRewardLogOnly(completed);
}

const MethodTable* InterstitialNotShow::Methods() const {
  // Built on the first call and shared by all instances, since it holds member functions and no
  // object.
  static const MethodTable table =
      MethodTable::Of<InterstitialNotShow>()
          .Invokable("exitShowAds", &InterstitialNotShow::exitShowAds)
          .Invokable("ShowRewardedVideo", &InterstitialNotShow::ShowRewardedVideo)
          .Invokable("InterstitialClosed", &InterstitialNotShow::InterstitialClosed)
          .Invokable("CompleteMethod", &InterstitialNotShow::CompleteMethod);
  return &table;
}

}  // namespace scramble
