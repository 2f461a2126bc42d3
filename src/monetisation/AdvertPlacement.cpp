/*
 * Builds the closed-interstitial line only when the service's debug switch is on, while the result
 * of a reward-free video is logged whatever that switch says.
 */
#include "monetisation/AdvertPlacement.h"

#include "platform/ads.h"
#include "platform/app.h"

namespace scramble::placements {

void ReportInterstitialClosed(const std::string& advertiser) {
  AdvertService& ads = AdvertService::Instance();
  if (!ads.debug()) return;
  const std::string line = "Interstitial closed from: " + advertiser + " -> Resume Game ";
  Debug::Log(line);
  ads.ScreenWrite(line);
}

void ReportRewardLogOnly(bool completed) { Debug::Log(completed ? kGiveReward : kSkipped); }

}  // namespace scramble::placements
