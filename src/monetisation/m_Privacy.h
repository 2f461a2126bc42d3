#pragma once
/// `m_Privacy`: the consent panel. It asks the player once, on the first start, whether the
/// advert service may personalise adverts, and hands the answer to the service at every later
/// start, before it initialises the service.
///
/// Stored answers (int): "buttonStateTrue" (missing: first start; 1: not accepted; 0: the
/// player accepted) and "buttonStateFalse" (missing: first start; 1: not declined; 0: the
/// player declined). An answer given on the first start is stored; the service hears of it at
/// the next start. From the second start on the panel no longer shows, answered or not.

#include "platform/engine.h"

namespace scramble {

class m_Privacy : public Component {
 public:
  static constexpr const char* kAcceptedKey = "buttonStateTrue";
  static constexpr const char* kDeclinedKey = "buttonStateFalse";

  /// The consent panel.
  Ref<Object> privacyPannel;

  void Awake() override;
  void Start() override;
  const MethodTable* Methods() const override;

  /// The player accepts.
  void consetnsTrue();
  /// The player declines.
  void consetnsFalse();

 private:
  void HidePanel();
};

}  // namespace scramble
