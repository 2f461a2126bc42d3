/*
 * Turns account operations into form posts and feeds the answers back into the friends list. Each
 * public request builds its form and starts `Send`, which waits for the response and passes the
 * body to `Handle` with the action that asked for it. `Handle` splits the dash-separated answer
 * and hands presence and found accounts to `r_FriendBehaviour`; the other answers are at most
 * logged. The identifier sent as the player's own is read from the preference store, so it must be
 * stored before those calls.
 */
#include "online/r_DatabaseController.h"

#include "online/r_FriendBehaviour.h"
#include "online/r_FriendManager.h"
#include "platform/app.h"
#include "platform/http.h"
#include "platform/prefs.h"

#include <algorithm>
#include <cctype>
#include <charconv>

namespace scramble {

void r_DatabaseController::Awake() {
  r_DatabaseController* previous = instance.get().get();
  if (previous && previous != this) Destroy(previous);
  instance.set(Ref<r_DatabaseController>(this));
}

void r_DatabaseController::OnDestroy() {
  // Clears the registration only while it still points here, so a replaced controller leaves its
  // successor registered.
  if (instance.get() == this) instance.set(nullptr);
}

void r_DatabaseController::SetNewUser(const std::string& _guid, const std::string& _playername) {
  WWWForm form;
  form.AddField("username", _playername);
  form.AddField("guid", _guid);
  form.AddField("action", "add-user");
  StartCoroutine(Send(Action::AddUser, std::move(form)));
}

void r_DatabaseController::SetUsername(const std::string& _username) {
  // Must come before the form is built: it creates and stores an identifier when there is none,
  // and the "guid" field below reads that stored value.
  if (r_FriendManager* manager = r_FriendManager::instance.get().get()) manager->InitializeFriendManager();
  WWWForm form;
  form.AddField("username", _username);
  form.AddField("guid", PlayerPrefs::GetString(r_FriendBehaviour::GuidKey()));
  form.AddField("action", "set-username");
  StartCoroutine(Send(Action::SetUsername, std::move(form)));
}

void r_DatabaseController::SetStatus(const std::string& _guid, bool _status, const std::string& _roomCode) {
  WWWForm form;
  form.AddField("guid", _guid);
  form.AddField("status", _status ? "1" : "0");
  // The private room the player is in, told only to friends who added the player back.
  if (!_roomCode.empty()) form.AddField("room", _roomCode);
  form.AddField("action", "update-status");
  StartCoroutine(Send(Action::UpdateStatus, std::move(form)));
}

void r_DatabaseController::GetStatus(const std::string& _guid) {
  WWWForm form;
  form.AddField("guid", _guid);
  // Who asks: the service tells a private room's code only to a friend both ways round.
  const std::string self = PlayerPrefs::GetString(r_FriendBehaviour::GuidKey());
  if (!self.empty()) form.AddField("me", self);
  form.AddField("action", "get-status");
  StartCoroutine(Send(Action::GetStatus, std::move(form)));
}

void r_DatabaseController::GetDetails(const std::string& _username) {
  WWWForm form;
  form.AddField("username", _username);
  form.AddField("action", "get-details");
  StartCoroutine(Send(Action::GetDetails, std::move(form)));
}

// Takes the form by value, so it lives in the coroutine's own frame and outlasts the caller that
// built it.
Routine r_DatabaseController::Send(Action action, WWWForm form) {
  auto request = HttpRequest::Post(m_DatabaseUrl + kEndpoint, form);
  co_await request->SendWebRequest();
  // Transport and HTTP errors are not examined: whatever body came (none: "") is the answer.
  Handle(action, request->text());
}

void r_DatabaseController::Handle(Action action, const std::string& body) {
  switch (action) {
    case Action::AddUser:
      Debug::Log("[-->1] " + body);
      return;
    case Action::SetUsername:
      Debug::Log("[--->2] " + body);
      return;
    case Action::UpdateStatus:
      return;
    case Action::GetStatus: {
      if (body.find("success") == std::string::npos) return;
      // For example, "success-ab12-1-ROOM7" gives four fields: the marker, identifier "ab12",
      // status 1 and room code "ROOM7". Fewer than three fields or a status that is no number
      // leaves the friend's last known presence unchanged.
      auto fields = SplitUserData(body);
      if (fields.size() < 3) return;
      int status = 0;
      if (!ParseInt(fields[2], status)) return;
      // A fourth field is the code of the friend's private room, for a mutual friend only.
      std::string code = fields.size() >= 4 ? fields[3] : std::string();
      // Accepts at most 16 capital letters and digits. Anything else drops the code but still
      // records the presence; an empty code passes and means no room.
      const bool plain = code.size() <= 16 && std::all_of(code.begin(), code.end(), [](char ch) {
                           return (ch >= 'A' && ch <= 'Z') || (ch >= '0' && ch <= '9');
                         });
      if (!plain) code.clear();
      // Only status 1 counts as online; any other number is recorded as offline.
      r_FriendBehaviour::GetStatus(fields[1], status == 1, code);
      return;
    }
    case Action::GetDetails: {
      if (body.find("success") == std::string::npos) {
        Debug::LogError(body);
        return;
      }
      Debug::Log(body);
      auto fields = SplitUserData(body);
      // Here field 1 is the name and field 2 the identifier, whereas in a status answer field 1 is
      // the identifier.
      if (fields.size() >= 3) r_FriendBehaviour::Add(fields[1], fields[2]);
      return;
    }
  }
}

std::vector<std::string> r_DatabaseController::SplitUserData(const std::string& _raw) {
  std::vector<std::string> out;
  std::size_t start = 0;
  while (true) {
    std::size_t dash = _raw.find('-', start);
    // Each round cuts one field, and the rest after the last dash ends the list. The result
    // therefore has at least one element, even for an empty body: "a--b" gives "a", "" and "b".
    if (dash == std::string::npos) {
      out.push_back(_raw.substr(start));
      return out;
    }
    out.push_back(_raw.substr(start, dash - start));
    start = dash + 1;
  }
}

bool r_DatabaseController::ParseInt(const std::string& text, int& value) {
  std::size_t b = 0, e = text.size();
  while (b < e && std::isspace(static_cast<unsigned char>(text[b]))) ++b;
  while (e > b && std::isspace(static_cast<unsigned char>(text[e - 1]))) --e;
  if (b < e && text[b] == '+') {  // from_chars takes "-" but not "+"
    ++b;
    // Without this check "+-5" would lose its plus and be read as -5.
    if (b < e && text[b] == '-') return false;
  }
  if (b == e) return false;
  auto [end, ec] = std::from_chars(text.data() + b, text.data() + e, value);
  // The whole trimmed text must be consumed, so "1x" fails, as does a number too large for int. "
  // +1 " gives 1.
  return ec == std::errc() && end == text.data() + e;
}

}  // namespace scramble
