#pragma once
/// `bannerAd`: a banner at the bottom of the screen while its scene is open.
///
/// When created it initialises the advert service; before its first frame it asks once whether
/// a banner is available and, if so, shows one at the bottom in the smart-banner kind. It never
/// asks again. When it is destroyed (its scene closes) it hides whatever banner is shown.

#include "platform/engine.h"

namespace scramble {

class bannerAd : public Component {
 public:
  void Awake() override;
  void Start() override;
  void OnDestroy() override;
};

}  // namespace scramble
