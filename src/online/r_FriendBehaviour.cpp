/*
 * Connects the screens and the account client with the friend manager's list and the stored
 * identifier. Outgoing calls go to the registered `r_DatabaseController`; parsed answers come back
 * through `GetStatus` and `Add` into the manager's `r_FriendSystem`. Manager and client are looked
 * up afresh on each call, so either may be absent or replaced between calls.
 */
#include "online/r_FriendBehaviour.h"

#include "online/r_DatabaseController.h"
#include "online/r_FriendManager.h"
#include "platform/app.h"
#include "platform/prefs.h"

namespace scramble {

namespace {
r_FriendSystem* List() {
  r_FriendManager* m = r_FriendManager::instance.get().get();
  return m ? &m->GetFriendSystem() : nullptr;
}
r_DatabaseController* Client() { return r_DatabaseController::instance.get().get(); }
}  // namespace

void r_FriendBehaviour::Awake() {
  r_FriendBehaviour* previous = instance.get().get();
  if (previous && previous != this) Destroy(previous);
  instance.set(Ref<r_FriendBehaviour>(this));
}

void r_FriendBehaviour::OnDestroy() {
  if (instance.get() == this) instance.set(nullptr);
}

std::string r_FriendBehaviour::GuidKey() {
  r_FriendSystem* list = List();
  // Without a manager the default key is used, so the identifier can still be found.
  return list ? list->m_PrefsGUIDKey : r_FriendSystem{}.m_PrefsGUIDKey;
}

void r_FriendBehaviour::SetGUID() {
  const std::string key = GuidKey();
  if (PlayerPrefs::HasKey(key)) return;
  const std::string guid = Guid::NewGuid();
  PlayerPrefs::SetString(key, guid);
  if (r_DatabaseController* c = Client()) c->SetNewUser(guid, PlayerPrefs::GetString("Nickname"));
  GetStatus(guid, true);
}

void r_FriendBehaviour::SetChangeName() {
  const std::string key = GuidKey();
  if (!PlayerPrefs::HasKey(key)) return;
  // `SetGUID` returns early while the key exists, so it has to be deleted first. `SetUsername`
  // then runs with the new identifier already stored.
  PlayerPrefs::DeleteKey(key);
  SetGUID();
  SetUsername(PlayerPrefs::GetString("Nickname"));
}

void r_FriendBehaviour::SetUsername(const std::string& _username) {
  if (_username.empty()) return;
  if (r_DatabaseController* c = Client()) c->SetUsername(_username);
}

void r_FriendBehaviour::SetStatus(const std::string& _guid, bool _isOnline) {
  r_FriendManager* m = r_FriendManager::instance.get().get();
  // The room code goes out only with "online"; an offline report carries none.
  const std::string code = m && _isOnline ? m->m_RoomCode : std::string();
  if (r_DatabaseController* c = Client()) c->SetStatus(_guid, _isOnline, code);
}

// Sends no request: it writes an answer into the list, where an unlisted identifier changes
// nothing.
void r_FriendBehaviour::GetStatus(const std::string& _guid, bool _isOnline, const std::string& _roomCode) {
  if (r_FriendSystem* list = List()) list->UpdateStatus(_guid, _isOnline, _roomCode);
}

void r_FriendBehaviour::SetRoomCode(const std::string& _roomCode) {
  r_FriendManager* m = r_FriendManager::instance.get().get();
  if (!m || m->m_RoomCode == _roomCode) return;
  // Stored before announcing because `SetStatus` reads the code from the manager. Before the
  // account has started it is only kept, and the first "online" carries it.
  m->m_RoomCode = _roomCode;
  // Only an account that announced itself says where it is.
  const std::string guid = PlayerPrefs::GetString(GuidKey());
  if (!guid.empty() && m->initialized()) SetStatus(guid, true);
}

void r_FriendBehaviour::Add(const std::string& _username, const std::string& _guid) {
  if (r_FriendSystem* list = List()) list->AddFriend(_username, _guid);
}

void r_FriendBehaviour::Delete(const std::string& _guid) {
  if (r_FriendSystem* list = List()) list->DeleteFriend(_guid);
}

}  // namespace scramble
