/*
 * Hides the prompt on enabling if a final answer is stored, and otherwise leaves it to the three
 * buttons, which all close it.
 */
#include "monetisation/RatingAndroid.h"

#include "platform/app.h"
#include "platform/prefs.h"

namespace scramble {

void RatingAndroid::OnEnable() {
  if (PlayerPrefs::GetInt(kUserRatingKey) != 0) object().SetActive(false);
}

void RatingAndroid::OkRateNow() {
  object().SetActive(false);
  Application::OpenURL(gameLink);
  // Stored once the page has been requested; whether a rating was given is not checked.
  PlayerPrefs::SetInt(kUserRatingKey, 1);
}

// Leaves the preference untouched, so the next activation asks again.
void RatingAndroid::OkAskLater() { object().SetActive(false); }

void RatingAndroid::OkNeverAsk() {
  object().SetActive(false);
  PlayerPrefs::SetInt(kUserRatingKey, 1);
}

const MethodTable* RatingAndroid::Methods() const {
  static const MethodTable table = MethodTable::Of<RatingAndroid>()
                                       .Invokable("OkRateNow", &RatingAndroid::OkRateNow)
                                       .Invokable("OkAskLater", &RatingAndroid::OkAskLater)
                                       .Invokable("OkNeverAsk", &RatingAndroid::OkNeverAsk);
  return &table;
}

}  // namespace scramble
