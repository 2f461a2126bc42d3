#pragma once
/// `r_DatabaseController`: the client of the account service ("GetUser.php" under
/// `m_DatabaseUrl`). Every operation is one form POST, sent in the frame it is called, run as a
/// routine of this controller: its answer is handled in the frame it completes, and not at all
/// if the controller is destroyed first. Several requests may be in flight; their answers are
/// handled in completion order.
///
/// The newest controller wins: one created while another is registered destroys the older
/// component and takes `instance`.

#include "platform/engine.h"

#include <string>
#include <vector>

namespace scramble {

class WWWForm;

class r_DatabaseController : public Component {
 public:
  static inline PerWorld<Ref<r_DatabaseController>> instance;

  /// Base address of the account service, ending in "/" (the endpoint name is appended as is).
  std::string m_DatabaseUrl;

  static constexpr const char* kEndpoint = "GetUser.php";

  /// "add-user": registers a new identifier with a name.
  void SetNewUser(const std::string& _guid, const std::string& _playername);
  /// Starts the friend manager (account and polling), then "set-username" with the stored
  /// identifier.
  void SetUsername(const std::string& _username);
  /// "update-status": "1" online, "0" offline.
  void SetStatus(const std::string& _guid, bool _status, const std::string& _roomCode = "");
  /// "get-status" for a friend; the answer sets that friend's online flag.
  void GetStatus(const std::string& _guid);
  /// "get-details" for a name; a found account is added to the friends list.
  void GetDetails(const std::string& _username);

  /// Splits at every "-", empty fields included: the parser of every account answer.
  static std::vector<std::string> SplitUserData(const std::string& _raw);
  /// Parses a decimal integer with an optional sign and white space around it.
  static bool ParseInt(const std::string& text, int& value);

  void Awake() override;
  void OnDestroy() override;

 private:
  enum class Action { AddUser, SetUsername, UpdateStatus, GetStatus, GetDetails };
  Routine Send(Action action, WWWForm form);
  void Handle(Action action, const std::string& body);
};

}  // namespace scramble
