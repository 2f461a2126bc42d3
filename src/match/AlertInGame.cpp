/*
 * Activates the checkpoint panel before firing its trigger; a panel that has no animator still
 * appears, just without the animation.
 */
#include "match/AlertInGame.h"

#include "platform/animation.h"

namespace scramble {

void AlertInGame::Awake() { instance.set(Ref<AlertInGame>(this)); }

void AlertInGame::CheckpointUI() {
  AlertInGame* alert = instance.get().get();
  if (!alert || !alert->checkpointGO) return;
  Object& panel = *alert->checkpointGO;
  panel.SetActive(true);
  if (auto* animator = panel.GetComponent<Animator>()) animator->SetTrigger("show");
}

}  // namespace scramble
