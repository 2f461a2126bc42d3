#pragma once
/// `m_Rating`: the rating panel of a menu screen. It decides once per start of its screen
/// whether the panel shows, from "rateTrue" (int; missing: never shown yet; 1: shown at least
/// once, or rated; 0: never ask again):
///   - missing: "rateTrue" = 1 and the panel shows (first start);
///   - 0: the panel is hidden;
///   - otherwise the panel stays as the scene set it.

#include "platform/engine.h"

#include <string>

namespace scramble {

class m_Rating : public Component {
 public:
  static constexpr const char* kRateTrueKey = "rateTrue";

  /// The store page opened by `OkRateNow()` (set per placed instance).
  std::string gameLink;
  /// The rating panel.
  Ref<Object> ratingPannel;

  void Start() override;
  const MethodTable* Methods() const override;

  void OkRateNow();
  void OkNeverAsk();
  void OkAskLater();

 private:
  void ShowPanel(bool show);
};

}  // namespace scramble
