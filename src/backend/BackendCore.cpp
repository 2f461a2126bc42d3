/*
 * Answers the service's two form-encoded endpoints, accounts and leaderboard, from a BackendStore.
 * Handle checks path and size, parses the form and passes it to Accounts or Leaderboard, which
 * pick a method by the "action" field. Those methods check their fields, take rate-limit tokens
 * through Allow and put names and identifiers into their stored form before they reach the store.
 * Answers are plain text beginning with "success" or "error", and a StoreError from any of them
 * becomes a 500 in Handle.
 */
#include "backend/BackendCore.h"

#include "backend/FormFields.h"
#include "platform/nickname.h"

#include <algorithm>
#include <charconv>
#include <random>

namespace scramble::backend {

namespace {

/// A private room's code, as the game makes them (six), with room to grow.
constexpr std::size_t kMaxRoomCodeBytes = 16;

// Added to a success answer when StoredName changed the name, so the player learns what was saved.
constexpr const char* kRewriteNote = " (\"-\" and \";\" are not allowed in names and were replaced by \"_\")";

// Well-formed requests that cannot be met, such as an unknown account, keep status 200, and the
// caller tells them by the "error: " prefix. Only 400, 404 and 413 also set `refusal` here.
BackendAnswer Refuse(std::string why, int status = 200) {
  BackendAnswer a{status, "error: " + std::move(why)};
  if (status == 400) a.refusal = "malformed";
  if (status == 404) a.refusal = "no-such-endpoint";
  if (status == 413) a.refusal = "body-too-large";
  return a;
}

// Null means the field is absent, which callers treat differently from present but empty. The
// pointer leads into the map and is valid only as long as the map is.
const std::string* Field(const std::map<std::string, std::string>& f, const char* name) {
  auto it = f.find(name);
  return it == f.end() ? nullptr : &it->second;
}

bool IsHex(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

// Lower case only, as RandomFriendId makes them. An identifier in the 36-character form fails on
// its length.
bool IsFriendId(std::string_view s) {
  if (s.size() != 32) return false;
  for (char c : s) {
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
  }
  return true;
}

}  // namespace

std::optional<std::string> NameProblem(std::string_view name, std::size_t maxBytes) {
  if (name.size() > maxBytes) return "names are at most " + std::to_string(maxBytes) + " bytes long";
  if (const std::string_view why = nickname::FormProblem(name); !why.empty()) {
    return "the name is refused: " + std::string(why) + " (names are at most " +
           std::to_string(nickname::kMaxCharacters) + " characters)";
  }
  return std::nullopt;
}

// Turns the dashed 8-4-4-4-12 form, in either case, into 32 lower-case digits, so that one account
// has one key however its identifier is typed. Anything else gives an empty result.
std::optional<std::string> CanonicalId(std::string_view text) {
  // Only the 36-character form: the 32 digits alone are the form of a friend id.
  if (text.size() != 36) return std::nullopt;
  std::string out;
  for (std::size_t i = 0; i < 36; ++i) {
    const bool dash = i == 8 || i == 13 || i == 18 || i == 23;
    // One comparison catches both mistakes: a dash missing from its place and a dash where a digit
    // belongs.
    if (dash != (text[i] == '-')) return std::nullopt;
    if (!dash) {
      if (!IsHex(text[i])) return std::nullopt;
      out.push_back(text[i]);
    }
  }
  for (char& c : out) {
    if (c >= 'A' && c <= 'F') c = static_cast<char>(c - 'A' + 'a');
  }
  return out;
}

// Answers use "-" between fields and ";" between leaderboard entries, so a stored name may hold
// neither: "a-b;c" becomes "a_b_c". Lookups and win reports must convert names the same way, or
// they would miss the stored one.
std::string StoredName(std::string_view name, bool& rewritten) {
  std::string out(name);
  rewritten = false;
  for (char& c : out) {
    if (c == '-' || c == ';') {
      c = '_';
      rewritten = true;
    }
  }
  return out;
}

// Four draws of 32 bits give eight digits each, 32 in all. The lowest four bits come out first, so
// 0x1234abcd is written "dcba4321".
std::string RandomFriendId() {
  static thread_local std::random_device device;
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out;
  for (int i = 0; i < 4; ++i) {
    std::uint32_t v = device();
    for (int k = 0; k < 8; ++k, v >>= 4) out.push_back(kHex[v & 15]);
  }
  return out;
}

// A null id source selects RandomFriendId. The rate tables share one size setting, but each has
// its own limit.
BackendCore::BackendCore(std::unique_ptr<BackendStore> store, BackendSettings settings, IdSource newFriendId)
    : store_(std::move(store)),
      settings_(settings),
      newFriendId_(newFriendId ? std::move(newFriendId) : IdSource(&RandomFriendId)),
      lookups_(settings.lookupsPerAddress, settings.rateTableSize),
      statusPolls_(settings.statusPollsPerAddress, settings.rateTableSize),
      reports_(settings.reportsPerAddress, settings.rateTableSize),
      reportsPerName_(settings.reportsPerName, settings.rateTableSize),
      accountWrites_(settings.accountWritesPerAddress, settings.rateTableSize),
      statusPerAccount_(settings.statusUpdatesPerAccount, settings.rateTableSize),
      boardGets_(settings.leaderboardGetsPerAddress, settings.rateTableSize) {}

bool BackendCore::Allow(RateTable& table, const char* tableName, const std::string& key, double now) {
  if (table.limit().burst <= 0) return true;  // unlimited
  // The store is asked first, so that instances on one database can count together. If it answers
  // kNotShared, this process's own table decides. The table name in the key keeps the same address
  // or name apart in different limits.
  switch (store_->TakeToken(std::string(tableName) + " " + key, table.limit(), now)) {
    case BackendStore::Token::kTaken: return true;
    case BackendStore::Token::kEmpty: return false;
    case BackendStore::Token::kNotShared: break;
  }
  return table.Take(key, now);
}

BackendAnswer BackendCore::TooMany(const char* tableName) {
  BackendAnswer a{429, "error: too many requests, try again later"};
  // The caller reads only the general text, while `refusal` names the limit that was hit.
  a.refusal = std::string("rate-limit ") + tableName;
  return a;
}

BackendAnswer BackendCore::Handle(const BackendRequest& r) {
  const bool accounts = r.path == kAccountsPath;
  const bool leaderboard = r.path == kLeaderboardPath;
  if (!accounts && !leaderboard) return Refuse("no such endpoint", 404);
  // Checked before parsing, so an oversized body costs no parsing work.
  if (r.body.size() > settings_.maxBodyBytes) {
    return Refuse("the request is larger than " + std::to_string(settings_.maxBodyBytes) + " bytes", 413);
  }
  std::string error;
  auto fields = ParseForm(r.body, error);
  if (!fields) return Refuse(error, 400);
  // The label set on the answer comes from the fixed list below, and any other text a client sends
  // stays "none". The label does not steer the dispatch, which reads the field itself.
  std::string action = "none";
  if (auto it = fields->find("action"); it != fields->end()) {
    static const char* const kActions[] = {"add-user", "set-username", "update-status", "get-status",
                                           "get-details", "get", "set"};
    for (const char* known : kActions) {
      if (it->second == known) action = known;
    }
  }
  BackendAnswer a;
  try {
    a = accounts ? Accounts(*fields, r) : Leaderboard(*fields, r);
  } catch (const StoreError& e) {
    a = {500, "error: the service failed, try again later"};
    // The store's own message goes into `failure`, apart from the general text in the answer body.
    a.failure = e.what();
  }
  a.action = std::move(action);
  return a;
}

BackendAnswer BackendCore::Accounts(const Fields& f, const BackendRequest& r) {
  const std::string* action = Field(f, "action");
  if (!action) return Refuse("missing field \"action\"", 400);
  if (*action == "get-details") return GetDetails(f, r);
  if (*action == "get-status") return GetStatus(f, r);
  if (*action == "add-user" || *action == "set-username" || *action == "update-status") {
    // The three writing actions share one allowance per address. The token is taken before their
    // fields are checked, so a malformed write counts too.
    if (!Allow(accountWrites_, "account-writes", r.address, r.now)) return TooMany("account-writes");
    if (*action == "add-user") return AddUser(f, r);
    if (*action == "set-username") return SetUsername(f, r);
    return UpdateStatus(f, r);
  }
  return Refuse("unknown action", 400);
}

BackendAnswer BackendCore::Leaderboard(const Fields& f, const BackendRequest& r) {
  const std::string* action = Field(f, "action");
  if (!action) return Refuse("missing field \"action\"", 400);
  if (*action == "get") return GetTop(f, r);
  if (*action == "set") return Report(f, r);
  return Refuse("unknown action", 400);
}

// The flag alone is not enough, since a client may vanish without reporting status 0. With
// presenceSeconds at 60, an account last seen at 100 is online up to and including 160.
bool BackendCore::Online(const Account& a, double now) const {
  return a.online && now - a.lastSeen <= settings_.presenceSeconds;
}

BackendAnswer BackendCore::AddUser(const Fields& f, const BackendRequest& r) {
  const std::string* name = Field(f, "username");
  const std::string* guid = Field(f, "guid");
  if (!name || !guid) return Refuse("add-user needs \"username\" and \"guid\"", 400);
  auto id = CanonicalId(*guid);
  if (!id) return Refuse("\"guid\" must be a 36-character account identifier", 400);
  if (auto why = NameProblem(*name, settings_.maxNameBytes)) return Refuse(*why, 400);
  // A private id is never the digits of a friend id that anyone can look up: such an account
  // would answer to an identifier its owner did not keep to itself.
  if (store_->FindByFriendId(*id)) return Refuse("that identifier cannot be registered");
  bool rewritten = false;
  Account a;
  a.privateId = *id;
  a.username = StoredName(*name, rewritten);
  a.lastSeen = r.now;
  // The database decides whether the private id is taken; a fresh public id that clashes with
  // an existing one (practically never) is drawn again.
  for (int attempt = 0; attempt < 4; ++attempt) {
    a.friendId = newFriendId_();
    // Nor a friend id with the digits of a registered private id.
    if (!IsFriendId(a.friendId) || a.friendId == a.privateId || store_->FindByPrivateId(a.friendId)) continue;
    switch (store_->AddAccount(a)) {
      case BackendStore::Added::kAdded:
        return {200, "success: account created for \"" + a.username + "\"" + (rewritten ? kRewriteNote : "")};
      case BackendStore::Added::kPrivateIdTaken:
        return Refuse("that account exists already");
      // Only the public id clashed, so the loop draws another. A drawn id that fails the checks
      // above uses up one of the four attempts as well.
      case BackendStore::Added::kFriendIdTaken:
        break;
    }
  }
  throw StoreError("cannot add an account: no free friend id after four draws");
}

BackendAnswer BackendCore::SetUsername(const Fields& f, const BackendRequest& r) {
  const std::string* name = Field(f, "username");
  const std::string* guid = Field(f, "guid");
  if (!name || !guid) return Refuse("set-username needs \"username\" and \"guid\"", 400);
  if (name->empty()) return Refuse("the name is empty", 400);
  if (auto why = NameProblem(*name, settings_.maxNameBytes)) return Refuse(*why, 400);
  // Only the owner's own identifier renames an account: a public friend id is not one.
  auto id = CanonicalId(*guid);
  // A malformed identifier gets the same answer as one that no account has.
  if (!id) return Refuse("unknown account");
  bool rewritten = false;
  const std::string stored = StoredName(*name, rewritten);
  if (!store_->SetUsername(*id, stored, r.now)) return Refuse("unknown account");
  return {200, "success: name set to \"" + stored + "\"" + (rewritten ? kRewriteNote : "")};
}

BackendAnswer BackendCore::UpdateStatus(const Fields& f, const BackendRequest& r) {
  const std::string* guid = Field(f, "guid");
  const std::string* status = Field(f, "status");
  if (!guid || !status) return Refuse("update-status needs \"guid\" and \"status\"", 400);
  if (*status != "0" && *status != "1") return Refuse("\"status\" must be 0 or 1", 400);
  auto id = CanonicalId(*guid);
  if (!id || !store_->FindByPrivateId(*id)) return Refuse("unknown account");
  // Counted only once the account is known to exist, so made-up identifiers take no entries in
  // this limit. It comes on top of the per-address limit already taken in Accounts.
  if (!Allow(statusPerAccount_, "status-updates", *id, r.now)) return TooMany("status-updates");
  // The private room the player is in, if any: a short code of capitals and digits.
  std::string room;
  // A room counts only with status 1. With status 0 the field is not even checked, and the empty
  // room is stored. An empty code with status 1 passes the check and means no room.
  if (const std::string* given = Field(f, "room"); given && *status == "1") {
    const bool plain = given->size() <= kMaxRoomCodeBytes &&
                       std::all_of(given->begin(), given->end(), [](char ch) {
                         return (ch >= 'A' && ch <= 'Z') || (ch >= '0' && ch <= '9');
                       });
    if (!plain) return Refuse("\"room\" is a room code: at most 16 capital letters and digits", 400);
    room = *given;
  }
  if (!store_->SetStatus(*id, *status == "1", r.now, room)) return Refuse("unknown account");
  return {200, "success: status saved"};
}

BackendAnswer BackendCore::GetStatus(const Fields& f, const BackendRequest& r) {
  const std::string* friendId = Field(f, "guid");
  if (!friendId) return Refuse("get-status needs \"guid\"", 400);
  if (!Allow(statusPolls_, "status-polls", r.address, r.now)) return TooMany("status-polls");
  // Friend ids only: an answer repeats the identifier it was asked about, and no answer may
  // carry a private one.
  if (!IsFriendId(*friendId)) return Refuse("unknown friend id");
  auto a = store_->FindByFriendId(*friendId);
  if (!a) return Refuse("unknown friend id");
  const bool online = Online(*a, r.now);
  std::string answer = "success-" + a->friendId + "-" + (online ? "1" : "0");
  // A caller that says who it is learns the friend's private room, if the friend has the
  // caller on its list too (it polled the caller lately): never someone who knows the name only.
  if (const std::string* me = Field(f, "me")) {
    auto selfId = CanonicalId(*me);
    auto self = selfId ? store_->FindByPrivateId(*selfId) : std::nullopt;
    if (self && self->friendId != a->friendId) {
      // The poll is recorded even when no room is given out, because it is what lets the friend
      // see the caller's room later. With mutualPollSeconds at 60, if A polls B at 100 and B polls
      // A at 105, B is told A's room, and A learns B's on its next poll.
      store_->RecordPoll(self->friendId, a->friendId, r.now);
      // The room is asked for only while the friend counts as online, so one left behind by a
      // vanished client is not passed on. Without a room the reverse poll is not looked up.
      const std::string room = online ? store_->RoomOf(a->privateId) : std::string();
      const auto back = room.empty() ? std::nullopt : store_->LastPoll(a->friendId, self->friendId);
      if (back && r.now - *back <= settings_.mutualPollSeconds) answer += "-" + room;
    }
  }
  return {200, answer};
}

BackendAnswer BackendCore::GetDetails(const Fields& f, const BackendRequest& r) {
  const std::string* name = Field(f, "username");
  if (!name) return Refuse("get-details needs \"username\"", 400);
  // No stored name can match these, so they are answered without spending a token or asking the
  // store.
  if (name->empty() || NameProblem(*name, settings_.maxNameBytes)) return Refuse("no player has that name");
  if (!Allow(lookups_, "lookups", r.address, r.now)) return TooMany("lookups");
  bool rewritten = false;
  // The name is converted as it was when saved, so a search for "a-b" finds the account stored as
  // "a_b".
  auto a = store_->FindByName(StoredName(*name, rewritten));
  if (!a || a->username.empty()) return Refuse("no player has that name");
  return {200, "success-" + a->username + "-" + a->friendId};
}

BackendAnswer BackendCore::GetTop(const Fields& f, const BackendRequest& r) {
  const std::string* amountText = Field(f, "amount");
  if (!amountText) return Refuse("get needs \"amount\"", 400);
  int amount = 0;
  auto [end, ec] = std::from_chars(amountText->data(), amountText->data() + amountText->size(), amount);
  // The whole text must be the number: "10x" stops before the end and "+5" does not parse at all.
  if (ec != std::errc() || end != amountText->data() + amountText->size() || amount < 1 ||
      amount > settings_.maxLeaderboardEntries) {
    return Refuse("\"amount\" must be a whole number from 1 to " + std::to_string(settings_.maxLeaderboardEntries),
                  400);
  }
  if (!Allow(boardGets_, "leaderboard-gets", r.address, r.now)) return TooMany("leaderboard-gets");
  // The cached list is fetched at the largest allowed length, so one fetch serves every valid
  // amount. With leaderboardCacheSeconds at 5, a list fetched at 100 is used until just before
  // 105.
  if (!(r.now < topUntil_)) {
    top_ = store_->Top(settings_.maxLeaderboardEntries);
    topUntil_ = r.now + settings_.leaderboardCacheSeconds;
  }
  std::string body = "success";
  const std::size_t n = std::min<std::size_t>(static_cast<std::size_t>(amount), top_.size());
  for (std::size_t i = 0; i < n; ++i) {
    // Two entries give "success;1-Fox-12;2-Owl-9": rank, name and wins.
    body += ";" + std::to_string(i + 1) + "-" + top_[i].username + "-" + std::to_string(top_[i].wins);
  }
  return {200, body};
}

BackendAnswer BackendCore::Report(const Fields& f, const BackendRequest& r) {
  const std::string* name = Field(f, "username");
  if (!name) return Refuse("set needs \"username\"", 400);
  if (name->empty()) return Refuse("the name is empty", 400);
  if (auto why = NameProblem(*name, settings_.maxNameBytes)) return Refuse(*why, 400);
  bool rewritten = false;
  const std::string stored = StoredName(*name, rewritten);
  if (!Allow(reports_, "reports", r.address, r.now)) return TooMany("reports");
  // The key is the stored form, so "a-b" and "a_b" draw on one allowance. The address's token is
  // already spent when this limit refuses.
  if (!Allow(reportsPerName_, "reports-per-name", stored, r.now)) return TooMany("reports-per-name");
  const std::int64_t wins = store_->AddWin(stored, r.now);
  // This ends only this object's cached list. Another instance on the same database keeps its own
  // until it runs out.
  topUntil_ = -1;  // the next "get" shows this win
  return {200, "success: \"" + stored + "\" has " + std::to_string(wins) + (wins == 1 ? " win" : " wins") +
                   (rewritten ? kRewriteNote : "")};
}

}  // namespace scramble::backend
