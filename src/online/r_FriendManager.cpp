#include "online/r_FriendManager.h"

#include "online/r_FriendBehaviour.h"
#include "platform/prefs.h"

namespace scramble {

const MethodTable* r_FriendManager::Methods() const {
  // The names must match the strings given to InvokeRepeating and IsInvoking below.
  static const MethodTable table = MethodTable::Of<r_FriendManager>()
                                       .Invokable("UpdateFriends", &r_FriendManager::UpdateFriends)
                                       .Invokable("RenewPresence", &r_FriendManager::RenewPresence)
                                       .Invokable("InitializeFriendManager", &r_FriendManager::InitializeFriendManager)
                                       .Invokable("DeletePrefs", &r_FriendManager::DeletePrefs);
  return &table;
}

void r_FriendManager::Awake() {
  r_FriendManager* previous = instance.get().get();
  if (previous && previous != this) Destroy(previous);
  instance.set(Ref<r_FriendManager>(this));
  if (!m_FriendSystem) m_FriendSystem = std::make_shared<r_FriendSystem>();
  m_FriendSystem->Load();
}

void r_FriendManager::OnDestroy() {
  if (instance.get() == this) instance.set(nullptr);
}

r_FriendSystem& r_FriendManager::GetFriendSystem() {
  // Covers a call made before Awake: the list created here is kept, and Awake then loads it
  // instead of making another.
  if (!m_FriendSystem) m_FriendSystem = std::make_shared<r_FriendSystem>();
  return *m_FriendSystem;
}

void r_FriendManager::InitializeFriendManager() {
  r_FriendBehaviour::SetGUID();
  r_FriendBehaviour::SetStatus(PlayerPrefs::GetString(GetFriendSystem().m_PrefsGUIDKey), true);
  // One polling schedule per manager, however often the account is started: load that grew
  // with every press of the nickname button would be a fault, not a feature.
  if (!IsInvoking("UpdateFriends")) InvokeRepeating("UpdateFriends", kPollSeconds, kPollSeconds);
  if (!IsInvoking("RenewPresence")) InvokeRepeating("RenewPresence", kPresenceRenewal, kPresenceRenewal);
}

void r_FriendManager::UpdateFriends() {
  // A copy: an answer cannot change the list mid-pass, but a pass must not depend on that.
  const std::vector<r_UserAccount> friends = GetFriendSystem().m_Friends;
  for (const r_UserAccount& f : friends) f.Update();
}

void r_FriendManager::RenewPresence() {
  const std::string guid = PlayerPrefs::GetString(GetFriendSystem().m_PrefsGUIDKey);
  if (!guid.empty()) r_FriendBehaviour::SetStatus(guid, true);
}

void r_FriendManager::DeletePrefs() { PlayerPrefs::DeleteAll(); }

void r_FriendManager::OnApplicationQuit() {
  r_FriendBehaviour::SetStatus(PlayerPrefs::GetString(GetFriendSystem().m_PrefsGUIDKey), false);
}

}  // namespace scramble
