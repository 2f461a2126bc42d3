#pragma once
// The backend's storage: accounts, leaderboard scores and, where several instances share one
// database, their rate limits. Two implementations: SQLite (SqliteStore, the embedded default,
// one instance) and PostgreSQL (PostgresStore, many instances on one database).
//
// Every change is one transaction, and uniqueness (private id, friend id, one score row per
// name) is enforced by the database itself, never by a check before the write; no text from a
// request is ever part of SQL. Each store keeps a schema version and runs the migrations it
// lacks when it opens.
//
// Accounts are keyed by their private identifier (32 lowercase hex digits, the registered
// GUID without its hyphens). Each account also has a public friend id (32 hex digits, made by
// the server, never derived from the private one): the only identifier that answers carry.
//
// A database failure throws StoreError; "not found" and "taken" are answers, not failures.

#include "backend/BackendSettings.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace scramble::backend {

struct Account {
  std::string privateId;
  std::string friendId;
  std::string username;
  bool online = false;
  double lastSeen = 0;  ///< seconds on the backend's clock
};

struct ScoreEntry {
  std::string username;
  std::int64_t wins = 0;
};

struct StoreError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

class BackendStore {
 public:
  /// Opens (and creates, or migrates) the SQLite database at `path`; ":memory:" keeps it in memory.
  static std::unique_ptr<BackendStore> Open(const std::string& path, std::string& error);
  /// Connects to PostgreSQL (a libpq connection string or postgresql:// URL) and migrates its schema.
  static std::unique_ptr<BackendStore> OpenPostgres(const std::string& url, std::string& error);

  virtual ~BackendStore() = default;

  enum class Added { kAdded, kPrivateIdTaken, kFriendIdTaken };
  virtual Added AddAccount(const Account& account) = 0;
  virtual std::optional<Account> FindByPrivateId(const std::string& privateId) = 0;
  virtual std::optional<Account> FindByFriendId(const std::string& friendId) = 0;
  /// The account that took the name most recently (the newest holder of a shared name).
  virtual std::optional<Account> FindByName(const std::string& username) = 0;
  /// False when there is no such account.
  virtual bool SetUsername(const std::string& privateId, const std::string& username, double now) = 0;
  /// Presence and, in the same transaction, the code of the private room the account is in
  /// ("" clears it).
  virtual bool SetStatus(const std::string& privateId, bool online, double now, const std::string& room) = 0;

  // Presence beyond online and offline: which friend ids poll which (a player polls the friends
  // on its list, so a poll both ways round means both players added each other).
  virtual std::string RoomOf(const std::string& privateId) = 0;
  /// Friend id `poller` asked for `target`'s presence at `now`.
  virtual void RecordPoll(const std::string& poller, const std::string& target, double now) = 0;
  /// When `poller` last asked for `target`'s presence, if ever.
  virtual std::optional<double> LastPoll(const std::string& poller, const std::string& target) = 0;

  /// Adds one win to the name; its new count.
  virtual std::int64_t AddWin(const std::string& username, double now) = 0;
  /// The top entries: most wins first; equal counts by who reached the count first.
  virtual std::vector<ScoreEntry> Top(int amount) = 0;

  /// Rate limits kept in the database, for instances that share it.
  enum class Token { kNotShared, kTaken, kEmpty };
  /// Takes one token from `key`'s bucket at `now`. kNotShared: this store keeps no limits
  /// (the caller keeps them in memory).
  virtual Token TakeToken(const std::string& key, const RateLimit& limit, double now) {
    (void)key, (void)limit, (void)now;
    return Token::kNotShared;
  }

  /// Whether the database answers (for readiness); `why` when not.
  virtual bool Ping(std::string& why) = 0;
  /// The schema version the database is at.
  virtual int SchemaVersion() = 0;
  virtual std::int64_t AccountCount() = 0;
  /// "ok" when the database's own consistency check passes.
  virtual std::string IntegrityCheck() = 0;
  /// A short name for logs: "sqlite FILE" or "postgresql HOST/DB".
  virtual std::string Describe() const = 0;
};

}  // namespace scramble::backend
