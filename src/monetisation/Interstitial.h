#pragma once
/// `Interstitial`: the advert placement of a scene that opens with an interstitial and carries
/// the one rewarded video that pays out: it unlocks the skin the shop is previewing when the
/// video ends.
///
/// When created it initialises the advert service; 2.5 s of game time after its first frame it
/// asks for an interstitial ("Interstitial show on start"), once per creation, so once every
/// time its scene loads. If the scene closes earlier, nothing is asked for.
///
/// Controls call `exitShowAds()` (an interstitial, e.g. on an exit button) and
/// `ShowRewardedVideo()` (the shop's "WATCH AD TO UNLOCK" button).

#include "platform/engine.h"

#include <string>

namespace scramble {

class Interstitial : public Component {
 public:
  /// Game seconds from the first frame to the start interstitial.
  static constexpr float kStartDelay = 2.5f;

  void Awake() override;
  void Start() override;
  const MethodTable* Methods() const override;

  /// Shows an interstitial; `InterstitialClosed` runs when it is closed.
  void exitShowAds();
  /// Shows the rewarding video; `CompleteMethod` runs when it ends.
  void ShowRewardedVideo();

  void InterstitialClosed(std::string advertiser);
  /// The reward: unlocks `Shop.instance`'s previewed skin (the one shown now, at the end of the
  /// video), selects it and plays the confetti. Not completed: only a log line.
  void CompleteMethod(bool completed);

 private:
  Routine ShowOnStart();
};

}  // namespace scramble
