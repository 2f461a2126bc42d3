/*
 * Switches HUD panels on and off, and reaches other scene objects by searching for them at the
 * moment of the call. The static screens go through `instance`, set in `Awake`, and show no panel
 * while none is published.
 */
#include "match/InGameUI.h"

#include "avatar/CameraParticles.h"
#include "avatar/PlayerNetManager.h"
#include "avatar/SpectateCamera.h"
#include "platform/movement.h"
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
  // Runs before the HUD check, so the particles do not depend on a HUD being present.
  CameraParticles::ShowParticles(0);
  if (InGameUI* hud = instance.get().get()) SetShown(hud->winnerUI, true);
}

void InGameUI::Countdown() {
  SetShown(preCountdownUI, false);
  SetShown(countdownUI, true);
  WalkerController* local = FindObjectOfType<WalkerController>();
  if (!local) return;
  // The controller may sit below the object that carries `PlayerNetManager`, hence the search
  // through its parents.
  if (auto* net = local->object().GetComponentInParent<PlayerNetManager>()) {
    net->Invoke("EnableControls", 3);
  }
}

void InGameUI::MainMenu() {
  Room::LeaveRoom();
  SceneManager::LoadScene("MainScene");
}

void InGameUI::SpectateNext() {
  if (auto* spectator = FindObjectOfType<SpectateCamera>()) spectator->OnSpectateNext();
}

}  // namespace scramble
