/*
 * Keeps accounts, scores, private rooms and presence polls in one SQLite database. Opening sets up
 * the connection, creates missing tables and then prepares the statements that the methods reuse
 * for the life of the store. A typical method binds its values, steps its statement and copies the
 * result out before a scope guard resets it. Because those are separate SQLite calls on shared
 * statements, callers must not run methods of one store at the same time.
 */
#include "backend/BackendStore.h"

#include <sqlite3.h>

#include <memory>

namespace scramble::backend {

namespace {

// Runs at every opening; IF NOT EXISTS leaves existing tables as they are, so a column changed
// here does not reach a database that already has the table. The name_seq and reached_seq numbers
// break ties between rows with equal times.
const char* kSchema = R"(
CREATE TABLE IF NOT EXISTS accounts (
  private_id TEXT PRIMARY KEY NOT NULL,
  friend_id TEXT UNIQUE NOT NULL,
  username TEXT NOT NULL,
  online INTEGER NOT NULL DEFAULT 0,
  last_seen REAL NOT NULL,
  named_at REAL NOT NULL,
  name_seq INTEGER NOT NULL
);
CREATE INDEX IF NOT EXISTS accounts_by_name ON accounts(username, named_at, name_seq);
CREATE TABLE IF NOT EXISTS scores (
  username TEXT PRIMARY KEY NOT NULL,
  wins INTEGER NOT NULL,
  reached_at REAL NOT NULL,
  reached_seq INTEGER NOT NULL
);
CREATE INDEX IF NOT EXISTS scores_by_rank ON scores(wins DESC, reached_at, reached_seq);
CREATE TABLE IF NOT EXISTS presence_rooms (
  private_id TEXT PRIMARY KEY NOT NULL,
  room TEXT NOT NULL
);
CREATE TABLE IF NOT EXISTS presence_polls (
  poller TEXT NOT NULL,
  target TEXT NOT NULL,
  at REAL NOT NULL,
  PRIMARY KEY (poller, target)
);
)";

/// Resets a statement when it goes out of scope, whichever way the call ends.
struct Use {
  sqlite3_stmt* s;
  explicit Use(sqlite3_stmt* stmt) : s(stmt) {}
  ~Use() {
    // A SELECT stepped to its first row stays active until it is reset, and would keep its read
    // transaction open after the method returned.
    sqlite3_reset(s);
    // A reset keeps the bound values; clearing makes them NULL, so no call can pick up an earlier
    // call's arguments.
    sqlite3_clear_bindings(s);
  }
  // SQLITE_TRANSIENT makes SQLite copy the bytes, so `v` need not outlive the call. Parameters
  // count from 1, while result columns count from 0.
  void Text(int i, const std::string& v) { sqlite3_bind_text(s, i, v.data(), static_cast<int>(v.size()), SQLITE_TRANSIENT); }
  void Real(int i, double v) { sqlite3_bind_double(s, i, v); }
  void Int(int i, std::int64_t v) { sqlite3_bind_int64(s, i, v); }
};

// The length is asked for after the text, so it counts the bytes of that UTF-8 form. A NULL column
// gives an empty string.
std::string Column(sqlite3_stmt* s, int i) {
  const unsigned char* t = sqlite3_column_text(s, i);
  return t ? std::string(reinterpret_cast<const char*>(t), sqlite3_column_bytes(s, i)) : std::string();
}

// Reads by position, so the order must match kColumns in Prepare. The statement must be on a row,
// and everything is copied before the caller's guard resets it.
Account ReadAccount(sqlite3_stmt* s) {
  Account a;
  a.privateId = Column(s, 0);
  a.friendId = Column(s, 1);
  a.username = Column(s, 2);
  a.online = sqlite3_column_int(s, 3) != 0;
  a.lastSeen = sqlite3_column_double(s, 4);
  return a;
}

}  // namespace

std::unique_ptr<BackendStore> BackendStore::Open(const std::string& path, std::string& error) {
  sqlite3* db = nullptr;
  if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_FULLMUTEX,
                      nullptr) != SQLITE_OK) {
    // SQLite usually hands back a handle even when opening fails; it holds the message and still
    // has to be closed.
    error = "cannot open the database \"" + path + "\": " + (db ? sqlite3_errmsg(db) : "out of memory");
    if (db) sqlite3_close(db);
    return nullptr;
  }
  // From here the store owns the handle, so each early return closes it through the destructor.
  std::unique_ptr<BackendStore> store(new BackendStore(db));
  sqlite3_busy_timeout(db, 5000);
  // The tables must exist before Prepare, since SQLite resolves table names while compiling a
  // statement. The synchronous setting belongs to the connection, so it is set at each opening.
  if (!store->Exec("PRAGMA journal_mode=WAL;") || !store->Exec("PRAGMA synchronous=FULL;") ||
      !store->Exec(kSchema) || !store->Prepare(error)) {
    if (error.empty()) error = "cannot set up the database \"" + path + "\": " + sqlite3_errmsg(db);
    return nullptr;
  }
  return store;
}

BackendStore::~BackendStore() {
  // sqlite3_close refuses while a statement is still open, so a statement added to Prepare must be
  // added here as well. Finalizing a null pointer does nothing.
  for (sqlite3_stmt* s : {insertAccount_, byPrivate_, byFriend_, byName_, setName_, setStatus_, addWin_, winsOf_,
                          top_, countAccounts_, setRoom_, clearRoom_, roomOf_, recordPoll_, lastPoll_}) {
    sqlite3_finalize(s);
  }
  sqlite3_close(db_);
}

bool BackendStore::Exec(const char* sql) { return sqlite3_exec(db_, sql, nullptr, nullptr, nullptr) == SQLITE_OK; }

bool BackendStore::Prepare(std::string& error) {
  const char* kColumns = "private_id, friend_id, username, online, last_seen";
  struct {
    sqlite3_stmt** out;
    std::string sql;
  } statements[] = {
      {&insertAccount_,
       "INSERT INTO accounts (private_id, friend_id, username, online, last_seen, named_at, name_seq) "
       "VALUES (?1, ?2, ?3, 0, ?4, ?4, (SELECT COALESCE(MAX(name_seq), 0) + 1 FROM accounts))"},
      {&byPrivate_, std::string("SELECT ") + kColumns + " FROM accounts WHERE private_id = ?1"},
      {&byFriend_, std::string("SELECT ") + kColumns + " FROM accounts WHERE friend_id = ?1"},
      {&byName_, std::string("SELECT ") + kColumns +
                     " FROM accounts WHERE username = ?1 ORDER BY named_at DESC, name_seq DESC LIMIT 1"},
      {&setName_,
       "UPDATE accounts SET username = ?2, last_seen = ?3, named_at = ?3, "
       "name_seq = (SELECT COALESCE(MAX(name_seq), 0) + 1 FROM accounts) WHERE private_id = ?1"},
      {&setStatus_, "UPDATE accounts SET online = ?2, last_seen = ?3 WHERE private_id = ?1"},
      {&addWin_,
       "INSERT INTO scores (username, wins, reached_at, reached_seq) "
       "VALUES (?1, 1, ?2, (SELECT COALESCE(MAX(reached_seq), 0) + 1 FROM scores)) "
       "ON CONFLICT(username) DO UPDATE SET wins = wins + 1, reached_at = excluded.reached_at, "
       "reached_seq = excluded.reached_seq"},
      {&winsOf_, "SELECT wins FROM scores WHERE username = ?1"},
      {&top_, "SELECT username, wins FROM scores ORDER BY wins DESC, reached_at, reached_seq LIMIT ?1"},
      {&countAccounts_, "SELECT COUNT(*) FROM accounts"},
      {&setRoom_, "INSERT INTO presence_rooms(private_id, room) VALUES(?1, ?2) "
                  "ON CONFLICT(private_id) DO UPDATE SET room = excluded.room"},
      {&clearRoom_, "DELETE FROM presence_rooms WHERE private_id = ?1"},
      {&roomOf_, "SELECT room FROM presence_rooms WHERE private_id = ?1"},
      // A poll within a few seconds of the last one of the same pair is not written again.
      {&recordPoll_, "INSERT INTO presence_polls(poller, target, at) VALUES(?1, ?2, ?3) "
                     "ON CONFLICT(poller, target) DO UPDATE SET at = excluded.at WHERE excluded.at - at > 5"},
      {&lastPoll_, "SELECT at FROM presence_polls WHERE poller = ?1 AND target = ?2"},
  };
  // Stops at the first statement that fails to compile. The persistent flag tells SQLite that
  // these statements will be kept and reused many times.
  for (auto& s : statements) {
    if (sqlite3_prepare_v3(db_, s.sql.c_str(), -1, SQLITE_PREPARE_PERSISTENT, s.out, nullptr) != SQLITE_OK) {
      error = std::string("cannot prepare a statement: ") + sqlite3_errmsg(db_);
      return false;
    }
  }
  return true;
}

// A new account starts offline whatever `account.online` says, and its lastSeen also becomes the
// time it took its name. False covers a taken identifier and any other failed insert alike.
bool BackendStore::AddAccount(const Account& account) {
  Use u(insertAccount_);
  u.Text(1, account.privateId);
  u.Text(2, account.friendId);
  u.Text(3, account.username);
  u.Real(4, account.lastSeen);
  return sqlite3_step(insertAccount_) == SQLITE_DONE;
}

std::optional<Account> BackendStore::FindByPrivateId(const std::string& privateId) {
  Use u(byPrivate_);
  u.Text(1, privateId);
  if (sqlite3_step(byPrivate_) != SQLITE_ROW) return std::nullopt;
  return ReadAccount(byPrivate_);
}

std::optional<Account> BackendStore::FindByFriendId(const std::string& friendId) {
  Use u(byFriend_);
  u.Text(1, friendId);
  if (sqlite3_step(byFriend_) != SQLITE_ROW) return std::nullopt;
  return ReadAccount(byFriend_);
}

// Several accounts may share a name; the latest named_at wins, then the higher name_seq when two
// took it at the same time.
std::optional<Account> BackendStore::FindByName(const std::string& username) {
  Use u(byName_);
  u.Text(1, username);
  if (sqlite3_step(byName_) != SQLITE_ROW) return std::nullopt;
  return ReadAccount(byName_);
}

bool BackendStore::SetUsername(const std::string& privateId, const std::string& username, double now) {
  Use u(setName_);
  u.Text(1, privateId);
  u.Text(2, username);
  u.Real(3, now);
  // An UPDATE that matches no row still ends in SQLITE_DONE, so the change count is what reveals
  // an unknown account. Setting the same name again counts as a change and makes this account the
  // newest holder.
  return sqlite3_step(setName_) == SQLITE_DONE && sqlite3_changes(db_) == 1;
}

// Going offline refreshes last_seen too, as the statement writes both columns together.
bool BackendStore::SetStatus(const std::string& privateId, bool online, double now) {
  Use u(setStatus_);
  u.Text(1, privateId);
  u.Int(2, online ? 1 : 0);
  u.Real(3, now);
  return sqlite3_step(setStatus_) == SQLITE_DONE && sqlite3_changes(db_) == 1;
}

bool BackendStore::SetRoom(const std::string& privateId, const std::string& room) {
  // An empty room deletes the row instead of storing "". Deleting a row that isn't there also
  // succeeds, so clearing twice is fine.
  sqlite3_stmt* s = room.empty() ? clearRoom_ : setRoom_;
  Use u(s);
  u.Text(1, privateId);
  if (!room.empty()) u.Text(2, room);
  return sqlite3_step(s) == SQLITE_DONE;
}

std::string BackendStore::RoomOf(const std::string& privateId) {
  Use u(roomOf_);
  u.Text(1, privateId);
  return sqlite3_step(roomOf_) == SQLITE_ROW ? Column(roomOf_, 0) : std::string();
}

// A skipped write also returns true. After a poll stored at 100, one at 104 leaves 100 in place
// and one at 106 replaces it, so LastPoll can lag the real last poll by up to 5 seconds.
bool BackendStore::RecordPoll(const std::string& poller, const std::string& target, double now) {
  Use u(recordPoll_);
  u.Text(1, poller);
  u.Text(2, target);
  u.Real(3, now);
  return sqlite3_step(recordPoll_) == SQLITE_DONE;
}

std::optional<double> BackendStore::LastPoll(const std::string& poller, const std::string& target) {
  Use u(lastPoll_);
  u.Text(1, poller);
  u.Text(2, target);
  if (sqlite3_step(lastPoll_) != SQLITE_ROW) return std::nullopt;
  return sqlite3_column_double(lastPoll_, 0);
}

std::int64_t BackendStore::AddWin(const std::string& username, double now) {
  // One transaction: the count read back is the one this report made.
  if (!Exec("BEGIN IMMEDIATE;")) return -1;
  // Stays -1 unless the new count is read back, so one test below catches a failure of either
  // statement.
  std::int64_t wins = -1;
  {
    // The inner block resets both statements before COMMIT or ROLLBACK runs; the SELECT would
    // otherwise still be active on its row.
    Use u(addWin_);
    u.Text(1, username);
    u.Real(2, now);
    // A first win inserts a count of 1; a second hits the conflict and makes it 2 with a new time
    // and sequence, which ranks the name behind those who reached 2 earlier.
    if (sqlite3_step(addWin_) == SQLITE_DONE) {
      Use w(winsOf_);
      w.Text(1, username);
      if (sqlite3_step(winsOf_) == SQLITE_ROW) wins = sqlite3_column_int64(winsOf_, 0);
    }
  }
  if (wins < 0 || !Exec("COMMIT;")) {
    // A failed COMMIT can leave the transaction open, and the next BEGIN would then fail, so it is
    // rolled back here.
    Exec("ROLLBACK;");
    return -1;
  }
  return wins;
}

std::vector<ScoreEntry> BackendStore::Top(int amount) {
  std::vector<ScoreEntry> out;
  Use u(top_);
  // SQLite takes a negative LIMIT as no limit, so the caller has to keep `amount` at zero or
  // above.
  u.Int(1, amount);
  while (sqlite3_step(top_) == SQLITE_ROW) out.push_back({Column(top_, 0), sqlite3_column_int64(top_, 1)});
  return out;
}

std::string BackendStore::IntegrityCheck() {
  sqlite3_stmt* s = nullptr;
  std::string out = "cannot run the check";
  // Only the first row is read: "ok" for a sound database, otherwise the first problem reported.
  // The statement is compiled on the spot and finalized below, even when the step fails.
  if (sqlite3_prepare_v2(db_, "PRAGMA integrity_check;", -1, &s, nullptr) == SQLITE_OK && sqlite3_step(s) == SQLITE_ROW) {
    out = Column(s, 0);
  }
  sqlite3_finalize(s);
  return out;
}

std::int64_t BackendStore::AccountCount() {
  Use u(countAccounts_);
  return sqlite3_step(countAccounts_) == SQLITE_ROW ? sqlite3_column_int64(countAccounts_, 0) : 0;
}

}  // namespace scramble::backend
