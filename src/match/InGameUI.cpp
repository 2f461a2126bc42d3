#include "match/InGameUI.h"

// Built while the avatar folder lands; these parts switch on with it.
#if __has_include("avatar/PlayerNetManager.h") && __has_include("platform/movement.h")
#define SCRAMBLE_HAS_AVATAR 1
#include "avatar/CameraParticles.h"
#include "avatar/PlayerNetManager.h"
#include "avatar/SpectateCamera.h"
#include "platform/movement.h"
#endif
#include "platform/room.h"

namespace scramble {

namespace {
void SetShown(const Ref<Object>& panel, bool shown) {
  if (panel) panel->SetActive(shown);
}
}  // namespace

const MethodTable* InGameUI::Methods() const {
  static const MethodTable table = MethodTable::Of<InGameUI>()
                                       .Invokable("Countdown", &InGameUI::Countdown)
                                       .Invokable("MainMenu", &InGameUI::MainMenu)
                                       .Invokable("SpectateNext", &InGameUI::SpectateNext);
  return &table;
}

void InGameUI::Awake() { instance.set(Ref<InGameUI>(this)); }

void InGameUI::EliminatedUI() {
  if (InGameUI* hud = instance.get().get()) SetShown(hud->eliminatedUI, true);
}

void InGameUI::WinUI() {
#ifdef SCRAMBLE_HAS_AVATAR
  CameraParticles::ShowParticles(0);
#endif
  if (InGameUI* hud = instance.get().get()) SetShown(hud->winnerUI, true);
}

void InGameUI::Countdown() {
  SetShown(preCountdownUI, false);
  SetShown(countdownUI, true);
#ifdef SCRAMBLE_HAS_AVATAR
  WalkerController* local = FindObjectOfType<WalkerController>();
  if (!local) return;
  if (auto* net = local->object().GetComponentInParent<PlayerNetManager>()) {
    net->Invoke("EnableControls", 3);
  }
#endif
}

void InGameUI::MainMenu() {
  Room::LeaveRoom();
  SceneManager::LoadScene("MainScene");
}

void InGameUI::SpectateNext() {
#ifdef SCRAMBLE_HAS_AVATAR
  if (auto* spectator = FindObjectOfType<SpectateCamera>()) spectator->OnSpectateNext();
#endif
}

}  // namespace scramble
