/*
 * Keeps the consent answer in two integer preferences and passes it to the advert service. Awake
 * initialises the service early when a consent is already on record there. Start then reads the
 * two keys, records the answer they hold and initialises the service, or ends early when the keys
 * were missing. StoreAnswer is the shared writer behind both panel buttons and ChangeConsent.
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
    PlayerPrefs::SetInt(kAcceptedKey, 1);
  }
  if (!PlayerPrefs::HasKey(kDeclinedKey)) {
    PlayerPrefs::SetInt(kDeclinedKey, 1);
    // On a first start both keys hold 1 by now; returning here leaves the panel as the scene set
    // it and skips Initialize.
    return;
  }
  if (PlayerPrefs::GetInt(kDeclinedKey) == 0) ads.RecordConsent(false);
  ads.Initialize();
  HidePanel();
}

namespace {
/// Both keys at once: the answer given, and the other one open again, so that the last answer
/// is the one every later start passes on.
void StoreAnswer(bool accepted) {
  PlayerPrefs::SetInt(m_Privacy::kAcceptedKey, accepted ? 0 : 1);
  PlayerPrefs::SetInt(m_Privacy::kDeclinedKey, accepted ? 1 : 0);
}
}  // namespace

void m_Privacy::consetnsTrue() {
  HidePanel();
  StoreAnswer(true);
  Debug::Log("true");
}

void m_Privacy::consetnsFalse() {
  HidePanel();
  StoreAnswer(false);
  Debug::Log("false");
}

std::optional<bool> m_Privacy::StoredAnswer() {
  // A key counts as an answer at 0, so both keys at 1 give nullopt, which callers can tell apart
  // from a refusal.
  if (PlayerPrefs::HasKey(kAcceptedKey) && PlayerPrefs::GetInt(kAcceptedKey) == 0) return true;
  if (PlayerPrefs::HasKey(kDeclinedKey) && PlayerPrefs::GetInt(kDeclinedKey) == 0) return false;
  return std::nullopt;
}

void m_Privacy::ChangeConsent(bool accepted) {
  StoreAnswer(accepted);
  AdvertService::Instance().RecordConsent(accepted);
  Debug::Log(accepted ? "true" : "false");
}

const MethodTable* m_Privacy::Methods() const {
  static const MethodTable table = MethodTable::Of<m_Privacy>()
                                       .Invokable("consetnsTrue", &m_Privacy::consetnsTrue)
                                       .Invokable("consetnsFalse", &m_Privacy::consetnsFalse);
  return &table;
}

}  // namespace scramble
