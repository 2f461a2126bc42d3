/*
 * Asks the shared advert service for a rewarded video and names CompleteMethod() on this same
 * object as the callback; the outcome goes straight on to the placements' reporter, and nothing is
 * kept here.
 */
#include "monetisation/rewardedVideo.h"

#include "monetisation/AdvertPlacement.h"
#include "platform/ads.h"

namespace scramble {

void rewardedVideo::ShowRewardedVideo() {
  AdvertService::Instance().ShowRewardedVideo(*this, &rewardedVideo::CompleteMethod);
}

void rewardedVideo::CompleteMethod(bool completed) { placements::ReportRewardLogOnly(completed); }

const MethodTable* rewardedVideo::Methods() const {
  static const MethodTable table =
      MethodTable::Of<rewardedVideo>()
          .Invokable("ShowRewardedVideo", &rewardedVideo::ShowRewardedVideo)
          .Invokable("CompleteMethod", &rewardedVideo::CompleteMethod);
  return &table;
}

}  // namespace scramble
