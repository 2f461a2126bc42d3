#pragma once
/// `UpbannerAd`: a scene's banner placement that shows nothing itself: it initialises the
/// advert service when created and hides whatever banner is shown when it is destroyed, so a
/// banner from an earlier screen does not outlive this one.

#include "platform/engine.h"

namespace scramble {

class UpbannerAd : public Component {
 public:
  void Awake() override;
  void OnDestroy() override;
};

}  // namespace scramble
