#pragma once
/// `InterstitialNotShow`: the advert placement of a scene that does not open with an
/// interstitial. It initialises the advert service when created; its controls show an
/// interstitial (`exitShowAds()`) or a rewarded video that only logs (`ShowRewardedVideo()`).

#include "platform/engine.h"

#include <string>

namespace scramble {

class InterstitialNotShow : public Component {
 public:
  void Awake() override;
  const MethodTable* Methods() const override;

  void exitShowAds();
  void ShowRewardedVideo();
  void InterstitialClosed(std::string advertiser);
  /// "Give reward" or "Ad skipped -> no reward for you"; nothing is unlocked.
  void CompleteMethod(bool completed);
};

}  // namespace scramble
