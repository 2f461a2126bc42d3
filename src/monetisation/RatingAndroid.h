#pragma once
/// `RatingAndroid`: a rating prompt that remembers its answer in "UserRating" (int; 0 or
/// missing: ask; 1: rated or declined for good). Each time its object becomes active it stays
/// visible only while the answer is still open. Its buttons rate now (opens the store page),
/// ask later, or never ask.

#include "platform/engine.h"

#include <string>

namespace scramble {

class RatingAndroid : public Component {
 public:
  static constexpr const char* kUserRatingKey = "UserRating";

  /// The store page opened by `OkRateNow()`: the game's own store page from the deployment
  /// settings (content sets it when it places the prompt).
  std::string gameLink;

  void OnEnable() override;
  const MethodTable* Methods() const override;

  void OkRateNow();
  void OkAskLater();
  void OkNeverAsk();
};

}  // namespace scramble
