/*
 * Decides from a stored value at each start whether to change the rating panel, while three
 * handlers, reachable by name through the method table, hide it and, except for the postponing
 * one, store the answer. Later starts learn of an answer only through that value.
 */
#include "monetisation/m_Rating.h"

#include "platform/app.h"
#include "platform/prefs.h"

namespace scramble {

void m_Rating::ShowPanel(bool show) {
  // The panel is optional: without one, the handlers still store their answers.
  if (ratingPannel) ratingPannel->SetActive(show);
}

void m_Rating::Start() {
  if (!PlayerPrefs::HasKey(kRateTrueKey)) {
    PlayerPrefs::SetInt(kRateTrueKey, 1);
    ShowPanel(true);
  } else if (PlayerPrefs::GetInt(kRateTrueKey) == 0) {
    ShowPanel(false);
  }
}

void m_Rating::OkRateNow() {
  ShowPanel(false);
  Application::OpenURL(gameLink);
  PlayerPrefs::SetInt(kRateTrueKey, 1);
  Debug::Log("rate true");
}

void m_Rating::OkNeverAsk() {
  ShowPanel(false);
  PlayerPrefs::SetInt(kRateTrueKey, 0);
  Debug::Log("never ask");
}

// Leaves "rateTrue" untouched, so a 1 written by Start() stays.
void m_Rating::OkAskLater() {
  ShowPanel(false);
  Debug::Log("will show again");
}

const MethodTable* m_Rating::Methods() const {
  static const MethodTable table = MethodTable::Of<m_Rating>()
                                       .Invokable("OkRateNow", &m_Rating::OkRateNow)
                                       .Invokable("OkNeverAsk", &m_Rating::OkNeverAsk)
                                       .Invokable("OkAskLater", &m_Rating::OkAskLater);
  return &table;
}

}  // namespace scramble
