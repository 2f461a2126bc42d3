#pragma once
/// `PrivacyOption`: the options' switch for personalised adverts, so that the consent answer
/// can be changed after the first start's prompt. On: the player accepts; off: the player
/// declines. It shows the stored answer (off for a player who never answered) and changes it
/// through `m_Privacy::ChangeConsent` when the player flips it.

#include "platform/engine.h"

namespace scramble {

class Toggle;

class PrivacyOption : public Component {
 public:
  /// The switch (editor value).
  Ref<Toggle> toggle;

  void OnEnable() override;
  void Start() override;
  const MethodTable* Methods() const override;

  /// The switch's handler.
  void Changed(bool on);

 private:
  void ShowStored();
  bool bound_ = false;
};

}  // namespace scramble
