#pragma once
/// `r_FriendManager`: owns the friends asset, starts the account and polls the friends'
/// presence every 5 seconds.
///
/// The newest manager wins (an older one is destroyed). The asset's list is taken from the
/// preference store when the manager is created. The first `InitializeFriendManager()` starts
/// the one 5-second polling schedule of the manager (later calls announce "online" again and
/// start nothing more) and renews the account's presence every `kPresenceRenewal` seconds,
/// since the service ages an "online" that is not renewed. When the application quits, the
/// manager reports the account offline.

#include "online/r_FriendSystem.h"
#include "platform/engine.h"

#include <memory>

namespace scramble {

class r_FriendManager : public Component {
 public:
  static inline PerWorld<Ref<r_FriendManager>> instance;
  static constexpr float kPollSeconds = 5;
  static constexpr float kPresenceRenewal = 240;

  /// The friends data asset (editor value; a default one when none is set).
  std::shared_ptr<r_FriendSystem> m_FriendSystem;
  /// The private room the player is in ("" for none), sent with every "online".
  std::string m_RoomCode;
  /// Whether `InitializeFriendManager` has run: the account has announced itself.
  bool initialized() const { return IsInvoking("UpdateFriends"); }

  r_FriendSystem& GetFriendSystem();
  /// Makes the identifier if needed, announces "online" and starts the polling schedule if it
  /// does not run yet.
  void InitializeFriendManager();
  /// One polling pass: "get-status" for every friend, in list order.
  void UpdateFriends();
  /// Announces "online" again (scheduled while the account runs).
  void RenewPresence();
  /// Erases the whole preference store (a developer maintenance command).
  void DeletePrefs();

  void Awake() override;
  void OnDestroy() override;
  void OnApplicationQuit() override;
  const MethodTable* Methods() const override;
};

}  // namespace scramble
