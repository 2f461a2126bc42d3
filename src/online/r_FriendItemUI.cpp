/*
 * Fills a friend row and wires its delete button, which removes the friend from the list before
 * the screen is refreshed.
 */
#include "online/r_FriendItemUI.h"

#include "online/r_FriendBehaviour.h"
#include "online/r_FriendManagerUI.h"
#include "platform/ui.h"

namespace scramble {

void r_FriendItemUI::Set(const std::string& _username, const std::string& _guid) {
  if (m_UsernameText) m_UsernameText->text = _username;
  m_Guid = _guid;
  // Set may run again on the same row; without the flag each run would add another listener.
  if (m_DeleteButton && !bound_) {
    m_DeleteButton->onClick.AddListener(*this, &r_FriendItemUI::OnDelete);
    bound_ = true;
  }
}

void r_FriendItemUI::OnDelete() {
  r_FriendBehaviour::Delete(m_Guid);
  if (r_FriendManagerUI* screen = r_FriendManagerUI::instance.get().get()) screen->UpdateAll();
}

}  // namespace scramble
