/*
 * Shows the friends list as rows and sends typed names to the account client. `AddFriend` only
 * starts the lookup; the answer changes the manager's list, and a later `UpdateAll` makes it
 * visible. Each rebuild replaces all the rows, so nothing kept in a row survives it.
 */
#include "online/r_FriendManagerUI.h"

#include "online/OnlineRows.h"
#include "online/r_DatabaseController.h"
#include "online/r_FriendItemUI.h"
#include "online/r_FriendManager.h"
#include "platform/ui.h"

namespace scramble {

const MethodTable* r_FriendManagerUI::Methods() const {
  // `InvokeRepeating` in `Awake` names the method by this string, so the two must match.
  static const MethodTable table = MethodTable::Of<r_FriendManagerUI>().Invokable("UpdateAll", &r_FriendManagerUI::UpdateAll);
  return &table;
}

void r_FriendManagerUI::Awake() {
  r_FriendManagerUI* previous = instance.get().get();
  if (previous && previous != this) Destroy(previous);
  instance.set(Ref<r_FriendManagerUI>(this));
  InvokeRepeating("UpdateAll", kRebuildSeconds, kRebuildSeconds);
  if (m_AddFriendButton) m_AddFriendButton->onClick.AddListener(*this, &r_FriendManagerUI::AddFriend);
}

void r_FriendManagerUI::OnDestroy() {
  if (instance.get() == this) instance.set(nullptr);
}

void r_FriendManagerUI::AddFriend() {
  if (!m_FriendNameInput || m_FriendNameInput->text().empty()) return;
  if (r_DatabaseController* c = r_DatabaseController::instance.get().get()) c->GetDetails(m_FriendNameInput->text());
  m_FriendNameInput->SetText("");
}

void r_FriendManagerUI::UpdateAll() {
  if (!m_Content) return;
  // Clears before looking for the manager, so without one the screen is empty rather than stale.
  online::RemoveRows(*m_Content, 0);
  r_FriendManager* manager = r_FriendManager::instance.get().get();
  if (!manager) return;
  const std::vector<r_UserAccount> friends = manager->GetFriendSystem().m_Friends;
  for (const r_UserAccount& f : friends) {
    Object* row = Instantiate(m_ItemTemplate, m_Content.get());
    if (!row) return;
    if (auto* item = row->GetComponentInChildren<r_FriendItemUI>(true)) {
      item->Set(f.m_Username, f.m_UserGUID);
      // Called for an empty code too, since that is what hides the join button.
      item->SetRoomCode(f.m_RoomCode);
    }
  }
}

}  // namespace scramble
