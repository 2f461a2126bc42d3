/*
 * Carries the privacy answer from a button press to the advert service across two starts. A button
 * hides the panel and stores 0 under its own key; the next Start finds that 0 and records the
 * consent before initialising the service. Once consent is recorded, Awake initialises the service
 * by itself.
 */
#include "monetisation/m_Privacy.h"

#include "platform/ads.h"
#include "platform/app.h"
#include "platform/prefs.h"

namespace scramble {

void m_Privacy::HidePanel() {
  if (privacyPannel) privacyPannel->SetActive(false);
}

void m_Privacy::Awake() {
  AdvertService& ads = AdvertService::Instance();
  if (ads.ConsentWasRecorded()) ads.Initialize();
}

void m_Privacy::Start() {
  AdvertService& ads = AdvertService::Instance();
  if (PlayerPrefs::HasKey(kAcceptedKey)) {
    if (PlayerPrefs::GetInt(kAcceptedKey) == 0) ads.RecordConsent(true);
    ads.Initialize();
    HidePanel();
  } else {
    // A 1 marks a start without an answer, which keeps it apart from the 0 that the button stores.
    PlayerPrefs::SetInt(kAcceptedKey, 1);
  }
  if (!PlayerPrefs::HasKey(kDeclinedKey)) {
    PlayerPrefs::SetInt(kDeclinedKey, 1);
    return;
  }
  if (PlayerPrefs::GetInt(kDeclinedKey) == 0) ads.RecordConsent(false);
  ads.Initialize();
  HidePanel();
}

void m_Privacy::consetnsTrue() {
  HidePanel();
  PlayerPrefs::SetInt(kAcceptedKey, 0);
  Debug::Log("true");
}

void m_Privacy::consetnsFalse() {
  HidePanel();
  PlayerPrefs::SetInt(kDeclinedKey, 0);
  Debug::Log("false");
}

const MethodTable* m_Privacy::Methods() const {
  static const MethodTable table = MethodTable::Of<m_Privacy>()
                                       .Invokable("consetnsTrue", &m_Privacy::consetnsTrue)
                                       .Invokable("consetnsFalse", &m_Privacy::consetnsFalse);
  return &table;
}

}  // namespace scramble
