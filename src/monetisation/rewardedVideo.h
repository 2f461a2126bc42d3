#pragma once
/// `rewardedVideo`: a control's rewarded video that carries no reward: when it ends it writes
/// "Give reward" or "Ad skipped -> no reward for you" and nothing else. It does not initialise
/// the advert service itself (another placement of the scene does).

#include "platform/engine.h"

namespace scramble {

class rewardedVideo : public Component {
 public:
  const MethodTable* Methods() const override;

  void ShowRewardedVideo();
  void CompleteMethod(bool completed);
};

}  // namespace scramble
