#pragma once
/// `r_FriendBehaviour`: the facade through which the account client and the screens reach the
/// friends list and the account. Its operations are static and work on the friend manager's
/// list (`r_FriendManager::instance`); without a manager or a controller they do nothing.

#include "platform/engine.h"

#include <string>

namespace scramble {

class r_FriendBehaviour : public Component {
 public:
  static inline PerWorld<Ref<r_FriendBehaviour>> instance;

  /// Makes and registers the account identifier if there is none ("add-user").
  static void SetGUID();
  /// Moves the player to a new identifier registered with the current nickname.
  static void SetChangeName();
  /// Nothing for an empty name; else `r_DatabaseController::SetUsername`.
  static void SetUsername(const std::string& _username);
  /// "update-status".
  static void SetStatus(const std::string& _guid, bool _isOnline);
  /// Records a friend's presence (a parsed "get-status" answer) and the code of the private room
  /// the friend is in, when the service tells it ("" otherwise).
  static void GetStatus(const std::string& _guid, bool _isOnline, const std::string& _roomCode = "");
  /// The private room this player is in ("" for none): kept with the manager, so that every
  /// "online" it announces carries it, and announced at once.
  static void SetRoomCode(const std::string& _roomCode);
  /// Adds a friend (a parsed "get-details" answer) unless it is listed.
  static void Add(const std::string& _username, const std::string& _guid);
  /// Removes a friend; the service is not told.
  static void Delete(const std::string& _guid);

  /// The preference key of the account identifier (the manager's asset's, else the default).
  static std::string GuidKey();

  void Awake() override;
  void OnDestroy() override;
};

}  // namespace scramble
