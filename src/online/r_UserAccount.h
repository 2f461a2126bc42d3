#pragma once
/// `r_UserAccount`: one friend on the friends list, as the account service returned it. A
/// plain record, owned by the friend list (`r_FriendSystem`).

#include <string>

namespace scramble {

class r_UserAccount {
 public:
  r_UserAccount() = default;
  r_UserAccount(std::string _username, std::string _guid)
      : m_Username(std::move(_username)), m_UserGUID(std::move(_guid)) {}

  std::string m_Username;  ///< the friend's display name
  std::string m_UserGUID;  ///< the friend's identifier as the service wrote it; the list's key
  bool m_Status = false;   ///< true = online
  /// The code of the open private room the friend is in, as the service tells it to a mutual
  /// friend only; "" otherwise.
  std::string m_RoomCode;

  /// Asks the service for this friend's presence ("get-status").
  void Update() const;
  /// Removes this friend from the list (local only).
  void Delete() const;
};

}  // namespace scramble
