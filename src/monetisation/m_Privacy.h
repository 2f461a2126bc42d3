#pragma once
/// `m_Privacy`: the consent panel. It asks the player once, on the first start, whether the
/// advert service may personalise adverts, and hands the answer to the service at every later
/// start, before it initialises the service.
///
/// Stored answers (int): "buttonStateTrue" (missing: first start; 1: not accepted; 0: the
/// player accepted) and "buttonStateFalse" (missing: first start; 1: not declined; 0: the
/// player declined). An answer given on the first start is stored; the service hears of it at
/// the next start. From the second start on the panel no longer shows, answered or not.
///
/// An answer is stored in both keys: accepting writes "buttonStateTrue" 0 and
/// "buttonStateFalse" 1, declining "buttonStateFalse" 0 and "buttonStateTrue" 1. So a later
/// answer replaces an earlier one (decline, then accept from the options, gives consent true
/// at every later start), and a player who never answered has both keys at 1: no consent is
/// recorded and the service serves non-personalised adverts only.

#include "platform/engine.h"

#include <optional>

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

  /// The stored answer: true accepted, false declined, nullopt never answered.
  static std::optional<bool> StoredAnswer();
  /// The player changes the answer (the options' control): stored as above and handed to the
  /// advert service at once.
  static void ChangeConsent(bool accepted);

 private:
  void HidePanel();
};

}  // namespace scramble
