/*
 * Shows or hides the chat panel together with its two markers and stores the choice as an inverted
 * flag, so a player with nothing stored starts with the chat on.
 */
#include "chat/m_Chat_Active.h"

#include "platform/prefs.h"

namespace scramble {

void m_Chat_Active::Show(bool on) {
  if (Object* panel = ChatPannel.get()) panel->SetActive(on);
  if (Object* marker = chatOn.get()) marker->SetActive(on);
  if (Object* marker = chatOff.get()) marker->SetActive(!on);
}

void m_Chat_Active::Start() {
  if (PlayerPrefs::GetInt(kStateKey, 0) != 0) {
    PlayerPrefs::SetInt(kStateKey, 1);
    Show(false);
  } else {
    Show(true);
  }
}

void m_Chat_Active::chatActive() {
  Show(true);
  PlayerPrefs::SetInt(kStateKey, 0);
}

void m_Chat_Active::chatFalse() {
  Show(false);
  PlayerPrefs::SetInt(kStateKey, 1);
}

}  // namespace scramble
