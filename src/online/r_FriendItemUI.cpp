/*
 * Fills one friend row and acts on its two buttons. `Set` stores the identifier that `OnDelete`
 * uses, and `SetRoomCode` stores the code that `OnJoin` hands to the lobby.
 */
#include "online/r_FriendItemUI.h"

#include "match/LobbyNetworkingManager.h"
#include "online/r_FriendBehaviour.h"
#include "online/r_FriendManagerUI.h"
#include "platform/ui.h"

namespace scramble {

void r_FriendItemUI::Set(const std::string& _username, const std::string& _guid) {
  if (m_UsernameText) {
    m_UsernameText->richText = false;  // a name shows as typed, tags and all
    m_UsernameText->text = _username;
  }
  m_Guid = _guid;
  // The flag keeps a repeated `Set` from adding a second listener, which would run `OnDelete`
  // twice per click.
  if (m_DeleteButton && !bound_) {
    m_DeleteButton->onClick.AddListener(*this, &r_FriendItemUI::OnDelete);
    bound_ = true;
  }
}

void r_FriendItemUI::SetRoomCode(const std::string& _roomCode) {
  m_RoomCode = _roomCode;
  if (!m_JoinButton) return;
  m_JoinButton->object().SetActive(!m_RoomCode.empty());
  if (!joinBound_) {
    m_JoinButton->onClick.AddListener(*this, &r_FriendItemUI::OnJoin);
    joinBound_ = true;
  }
}

void r_FriendItemUI::OnJoin() {
  if (m_RoomCode.empty()) return;
  if (LobbyNetworkingManager* lobby = FindObjectOfType<LobbyNetworkingManager>()) lobby->JoinWithCode(m_RoomCode);
}

void r_FriendItemUI::OnDelete() {
  r_FriendBehaviour::Delete(m_Guid);
  // The friend is already off the list here, so the rebuild leaves the row out instead of waiting
  // for the next scheduled one.
  if (r_FriendManagerUI* screen = r_FriendManagerUI::instance.get().get()) screen->UpdateAll();
}

}  // namespace scramble
