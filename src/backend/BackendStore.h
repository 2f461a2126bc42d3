#pragma once
// The backend's storage on SQLite: accounts and leaderboard scores.
//
// Every statement is prepared once with bound parameters; no text from a request is ever part
// of SQL. The database runs in WAL mode with full synchronisation, and every change is one
// transaction, so a process killed at any moment restarts with every change it reported as
// done and nothing half-written.
//
// Accounts are keyed by their private identifier (32 lowercase hex digits, the registered
// GUID without its hyphens). Each account also has a public friend id (32 hex digits, made by
// the server, never derived from the private one): the only identifier that answers carry.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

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

class BackendStore {
 public:
  /// Opens (and creates) the database at `path`; ":memory:" keeps it in memory.
  static std::unique_ptr<BackendStore> Open(const std::string& path, std::string& error);
  ~BackendStore();
  BackendStore(const BackendStore&) = delete;
  BackendStore& operator=(const BackendStore&) = delete;

  /// False if the private id or the friend id is taken.
  bool AddAccount(const Account& account);
  std::optional<Account> FindByPrivateId(const std::string& privateId);
  std::optional<Account> FindByFriendId(const std::string& friendId);
  /// The account that took the name most recently (the newest holder of a shared name).
  std::optional<Account> FindByName(const std::string& username);
  bool SetUsername(const std::string& privateId, const std::string& username, double now);
  bool SetStatus(const std::string& privateId, bool online, double now);

  // Presence beyond online and offline: the private room an account is in, and which friend
  // ids poll which (a player polls the friends on its list, so a poll both ways round means
  // both players added each other).
  /// The code of the private room the account is in; "" clears it.
  bool SetRoom(const std::string& privateId, const std::string& room);
  std::string RoomOf(const std::string& privateId);
  /// Friend id `poller` asked for `target`'s presence at `now`.
  bool RecordPoll(const std::string& poller, const std::string& target, double now);
  /// When `poller` last asked for `target`'s presence, if ever.
  std::optional<double> LastPoll(const std::string& poller, const std::string& target);

  /// Adds one win to the name; its new count.
  std::int64_t AddWin(const std::string& username, double now);
  /// The top entries: most wins first; equal counts by who reached the count first.
  std::vector<ScoreEntry> Top(int amount);

  /// "ok" when SQLite's integrity check passes.
  std::string IntegrityCheck();
  std::int64_t AccountCount();

 private:
  explicit BackendStore(sqlite3* db) : db_(db) {}
  bool Prepare(std::string& error);
  bool Exec(const char* sql);

  sqlite3* db_;
  sqlite3_stmt* insertAccount_ = nullptr;
  sqlite3_stmt* byPrivate_ = nullptr;
  sqlite3_stmt* byFriend_ = nullptr;
  sqlite3_stmt* byName_ = nullptr;
  sqlite3_stmt* setName_ = nullptr;
  sqlite3_stmt* setStatus_ = nullptr;
  sqlite3_stmt* addWin_ = nullptr;
  sqlite3_stmt* winsOf_ = nullptr;
  sqlite3_stmt* top_ = nullptr;
  sqlite3_stmt* countAccounts_ = nullptr;
  sqlite3_stmt* setRoom_ = nullptr;
  sqlite3_stmt* clearRoom_ = nullptr;
  sqlite3_stmt* roomOf_ = nullptr;
  sqlite3_stmt* recordPoll_ = nullptr;
  sqlite3_stmt* lastPoll_ = nullptr;
};

}  // namespace scramble::backend
