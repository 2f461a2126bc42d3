#pragma once
/// `r_FriendSystem`: the friends data asset, shared by reference: the list of friends and the
/// preference key of the account identifier.
///
/// The list is kept in the preference store (key `m_PrefsFriendsKey`) so that it survives
/// restarts: `Load()` replaces the authored list with the stored one when there is one, and
/// every change is written back at once. Online flags are not stored (everyone starts offline).
/// At most `kMaxFriends` friends are kept.

#include "online/r_UserAccount.h"

#include <memory>
#include <string>
#include <vector>

namespace scramble {

class r_FriendSystem {
 public:
  static constexpr std::size_t kMaxFriends = 500;

  std::string m_PrefsGUIDKey = "r_PlayerGUIDKey";
  /// Where the list is kept between launches.
  std::string m_PrefsFriendsKey = "r_FriendsList";
  std::vector<r_UserAccount> m_Friends;

  /// Appends (`_username`, `_guid`, offline) unless `_guid` is listed already.
  void AddFriend(const std::string& _username, const std::string& _guid);
  /// Removes the first friend with identifier `_guid`, if any.
  void DeleteFriend(const std::string& _guid);
  /// Sets the online flag of the friend with identifier `_guid`, if listed.
  void UpdateStatus(const std::string& _guid, bool _status, const std::string& _roomCode = "");
  /// The first friend whose identifier equals `_guid` exactly, or nullptr.
  r_UserAccount* GetUserDetails(const std::string& _guid);

  /// Takes the stored list, if the preference store has one.
  void Load();
  /// Writes the list to the preference store.
  void Save() const;

  /// The stored form of a list, and back (records that cannot be read are skipped).
  static std::string Encode(const std::vector<r_UserAccount>& friends);
  static std::vector<r_UserAccount> Decode(const std::string& text);
};

}  // namespace scramble
