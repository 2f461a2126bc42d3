/*
 * Flips the panel's own active flag on each Escape press, while Resume can only clear it, so
 * calling Resume twice changes nothing.
 */
#include "menus/PauseMenuOpener.h"

#include "platform/touch.h"

namespace scramble {

void PauseMenuOpener::Update() {
  if (!TouchControls::GetKeyDown(KeyCode::Escape)) return;
  if (Object* panel = menu.get()) panel->SetActive(!panel->activeSelf());
}

void PauseMenuOpener::Resume() {
  if (Object* panel = menu.get()) panel->SetActive(false);
}

}  // namespace scramble
