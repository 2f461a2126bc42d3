#pragma once
// The account and leaderboard service, apart from any socket: one call per request. The HTTP
// server (BackendServer) and the simulation's in-process handler both reach it through
// `Handle`. Answer formats: ANSWERS.md beside this file.
//
// Not thread-safe: callers serialise their calls (the HTTP server holds a lock around them).

#include "backend/BackendSettings.h"
#include "backend/BackendStore.h"
#include "backend/RateTable.h"

#include <functional>
#include <map>
#include <optional>
#include <memory>
#include <string>
#include <vector>

namespace scramble::backend {

struct BackendRequest {
  std::string path;     ///< "/GetUser.php" or "/leaderboard/core.php"
  std::string body;     ///< the url-encoded form
  std::string address;  ///< the caller's address, for the rate limits
  double now = 0;       ///< seconds on the backend's clock
};

struct BackendAnswer {
  BackendAnswer(int s = 200, std::string b = {}) : status(s), body(std::move(b)) {}
  int status = 200;
  std::string body;
  /// For metrics and logs: the request's action ("add-user", "get", ...; "none" when it had
  /// none that is known), why it was refused ("" when it was not: a reason such as
  /// "rate-limit lookups" or "malformed") and, after a database failure, what failed.
  std::string action = "none";
  std::string refusal;
  std::string failure;
};

class BackendCore {
 public:
  /// Makes a new public friend id: 32 lowercase hex digits, unpredictable.
  using IdSource = std::function<std::string()>;

  BackendCore(std::unique_ptr<BackendStore> store, BackendSettings settings, IdSource newFriendId);

  BackendAnswer Handle(const BackendRequest& request);

  BackendStore& store() { return *store_; }
  const BackendSettings& settings() const { return settings_; }

  static constexpr const char* kAccountsPath = "/GetUser.php";
  static constexpr const char* kLeaderboardPath = "/leaderboard/core.php";

 private:
  using Fields = std::map<std::string, std::string>;
  BackendAnswer Accounts(const Fields& f, const BackendRequest& r);
  BackendAnswer Leaderboard(const Fields& f, const BackendRequest& r);
  BackendAnswer AddUser(const Fields& f, const BackendRequest& r);
  BackendAnswer SetUsername(const Fields& f, const BackendRequest& r);
  BackendAnswer UpdateStatus(const Fields& f, const BackendRequest& r);
  BackendAnswer GetStatus(const Fields& f, const BackendRequest& r);
  BackendAnswer GetDetails(const Fields& f, const BackendRequest& r);
  BackendAnswer GetTop(const Fields& f, const BackendRequest& r);
  BackendAnswer Report(const Fields& f, const BackendRequest& r);
  bool Online(const Account& a, double now) const;
  /// Takes a token from the limit's bucket for `key`: in the database when the store shares
  /// limits between instances, else in `table`.
  bool Allow(RateTable& table, const char* tableName, const std::string& key, double now);
  BackendAnswer TooMany(const char* tableName);

  std::unique_ptr<BackendStore> store_;
  BackendSettings settings_;
  IdSource newFriendId_;
  RateTable lookups_, statusPolls_, reports_, reportsPerName_, accountWrites_, statusPerAccount_, boardGets_;
  /// The longest leaderboard answer the settings allow, kept for leaderboardCacheSeconds: any
  /// "get" is a prefix of it.
  std::vector<ScoreEntry> top_;
  double topUntil_ = -1;
};

/// A private account identifier in its stored form (32 lowercase hex digits) from the
/// 36-character GUID text, either case; nullopt for anything else (the 32 digits alone among
/// them: that is the form of a friend id).
std::optional<std::string> CanonicalId(std::string_view text);

/// Why `name` is refused as a player name, or nullopt: more than `maxBytes` bytes, or not a
/// name by the game's rule (valid UTF-8, no control characters, at most 12 characters).
std::optional<std::string> NameProblem(std::string_view name, std::size_t maxBytes);

/// What the backend stores for a name the client sent: "-" and ";" (which would break the
/// client's reading of answers) become "_". `rewritten` tells whether anything changed.
std::string StoredName(std::string_view name, bool& rewritten);

/// A friend id from a random source: 32 lowercase hex digits.
std::string RandomFriendId();

}  // namespace scramble::backend
