// The backend's store on SQLite: WAL mode with full synchronisation, every statement prepared
// once with bound parameters, the schema versioned in `PRAGMA user_version`.
#include "backend/BackendStore.h"

#include <sqlite3.h>

#include <memory>

namespace scramble::backend {

namespace {

/// The schema's migrations, in order: the database's `user_version` tells how many have run.
/// Databases made before versioning report 0 and hold the first step's tables already, which
/// is why it creates only what is missing.
const char* const kMigrations[] = {
    R"(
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
)",
    // The next sequence numbers are read from an index, not by scanning every row.
    R"(
CREATE INDEX IF NOT EXISTS accounts_by_name_seq ON accounts(name_seq);
CREATE INDEX IF NOT EXISTS scores_by_reached_seq ON scores(reached_seq);
)",
    // Private rooms told to mutual friends.
    R"(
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
)",
};
// Three steps make this 3, and appending a step raises it by one. A database skips the steps it
// has already run, so a schema change needs a new step at the end, not an edit to an earlier one.
constexpr int kSchemaVersion = static_cast<int>(std::size(kMigrations));

/// Resets a statement when it goes out of scope, whichever way the call ends.
struct Use {
  // Borrowed: the store finalizes it, this guard only makes it ready for the next call.
  sqlite3_stmt* s;
  explicit Use(sqlite3_stmt* stmt) : s(stmt) {}
  // A reset alone keeps the bound values, so they are cleared too; a parameter left unbound next
  // time is then NULL and not the last caller's value. The code sqlite3_reset returns is dropped
  // because the callers have already checked their step.
  ~Use() {
    sqlite3_reset(s);
    sqlite3_clear_bindings(s);
  }
  // Parameters count from 1. SQLITE_TRANSIENT has SQLite copy the bytes, so v need not outlive the
  // call, and an empty string is bound as empty text, not as NULL.
  void Text(int i, const std::string& v) { sqlite3_bind_text(s, i, v.data(), static_cast<int>(v.size()), SQLITE_TRANSIENT); }
  void Real(int i, double v) { sqlite3_bind_double(s, i, v); }
  void Int(int i, std::int64_t v) { sqlite3_bind_int64(s, i, v); }
};

// Columns count from 0, unlike parameters. The text is fetched before its byte count, since
// fetching may convert the value and change its length. SQL NULL becomes an empty string.
std::string Column(sqlite3_stmt* s, int i) {
  const unsigned char* t = sqlite3_column_text(s, i);
  return t ? std::string(reinterpret_cast<const char*>(t), sqlite3_column_bytes(s, i)) : std::string();
}

// The indexes follow the order of kColumns in Setup; the two must change together.
Account ReadAccount(sqlite3_stmt* s) {
  Account a;
  a.privateId = Column(s, 0);
  a.friendId = Column(s, 1);
  a.username = Column(s, 2);
  a.online = sqlite3_column_int(s, 3) != 0;
  a.lastSeen = sqlite3_column_double(s, 4);
  return a;
}

// Runs each operation on one connection with statements that Setup prepares once and every call
// reuses. A method typically wraps its statement in Use, binds, steps and copies the result out
// before Use resets it. Database failures mostly leave as StoreError, while a missing row is an
// ordinary result.
class SqliteStore final : public BackendStore {
 public:
  // Takes ownership of db. The statements are still null here, so Setup must succeed before any
  // query method is called.
  SqliteStore(sqlite3* db, std::string path) : db_(db), path_(std::move(path)) {}
  ~SqliteStore() override {
    // Statements go before the connection, because sqlite3_close refuses to close while any is
    // left. Finalizing null does nothing, so this also works after a Setup that stopped halfway. A
    // new statement member must be added to this list.
    for (sqlite3_stmt* s : {insertAccount_, byPrivate_, byFriend_, byName_, setName_, setStatus_, addWin_, top_,
                            countAccounts_, setRoom_, clearRoom_, roomOf_, recordPoll_, lastPoll_}) {
      sqlite3_finalize(s);
    }
    sqlite3_close(db_);
  }

  bool Setup(std::string& error);

  Added AddAccount(const Account& account) override {
    Use u(insertAccount_);
    u.Text(1, account.privateId);
    u.Text(2, account.friendId);
    u.Text(3, account.username);
    u.Real(4, account.lastSeen);
    const int rc = sqlite3_step(insertAccount_);
    // A skipped insert also ends in SQLITE_DONE, so the change count tells the cases apart: 1 for
    // a new row, 0 when ON CONFLICT left the existing account alone.
    if (rc == SQLITE_DONE) return sqlite3_changes(db_) == 1 ? Added::kAdded : Added::kPrivateIdTaken;
    // The private id's conflict is answered by ON CONFLICT; a remaining one is the friend id's.
    if (sqlite3_extended_errcode(db_) == SQLITE_CONSTRAINT_UNIQUE) return Added::kFriendIdTaken;
    throw Failure("add an account");
  }

  std::optional<Account> FindByPrivateId(const std::string& privateId) override { return Find(byPrivate_, privateId); }
  std::optional<Account> FindByFriendId(const std::string& friendId) override { return Find(byFriend_, friendId); }
  std::optional<Account> FindByName(const std::string& username) override { return Find(byName_, username); }

  // Renaming also renews named_at and name_seq, which FindByName sorts by: if two accounts are
  // called Ada, named at 10 and at 20, the one from 20 is found. At equal times the higher
  // name_seq wins.
  bool SetUsername(const std::string& privateId, const std::string& username, double now) override {
    Use u(setName_);
    u.Text(1, privateId);
    u.Text(2, username);
    u.Real(3, now);
    if (sqlite3_step(setName_) != SQLITE_DONE) throw Failure("rename an account");
    // The count is of rows matched, so setting the same name again still gives true; false means
    // the private id is unknown.
    return sqlite3_changes(db_) == 1;
  }

  bool SetStatus(const std::string& privateId, bool online, double now, const std::string& room) override {
    // The presence and the room together or not at all.
    if (!Exec("BEGIN IMMEDIATE;")) throw Failure("save a status");
    bool found = false;
    try {
      {
        Use u(setStatus_);
        u.Text(1, privateId);
        u.Int(2, online ? 1 : 0);
        u.Real(3, now);
        if (sqlite3_step(setStatus_) != SQLITE_DONE) throw Failure("save a status");
        // Read before the room statement runs, as that would replace the count. For an unknown id
        // no room is written, and the empty transaction is still committed.
        found = sqlite3_changes(db_) == 1;
      }
      if (found) {
        sqlite3_stmt* s = room.empty() ? clearRoom_ : setRoom_;
        Use u(s);
        u.Text(1, privateId);
        // clearRoom_ has a single parameter, so only setRoom_ gets the room.
        if (!room.empty()) u.Text(2, room);
        if (sqlite3_step(s) != SQLITE_DONE) throw Failure("save a room");
      }
      if (!Exec("COMMIT;")) throw Failure("save a status");
    } catch (...) {
      // A failed statement or COMMIT can leave the transaction open, which would make the next
      // BEGIN fail. The exception already holds its message, so the rollback cannot overwrite it.
      Exec("ROLLBACK;");
      throw;
    }
    return found;
  }

  std::string RoomOf(const std::string& privateId) override {
    Use u(roomOf_);
    u.Text(1, privateId);
    const int rc = sqlite3_step(roomOf_);
    // The text is copied into the result before u is destroyed; the reset would invalidate
    // SQLite's own buffer.
    if (rc == SQLITE_ROW) return Column(roomOf_, 0);
    if (rc != SQLITE_DONE) throw Failure("read a room");
    // No row reads the same as an empty room, matching SetStatus, which deletes the row when the
    // room is empty.
    return {};
  }

  void RecordPoll(const std::string& poller, const std::string& target, double now) override {
    Use u(recordPoll_);
    u.Text(1, poller);
    u.Text(2, target);
    u.Real(3, now);
    if (sqlite3_step(recordPoll_) != SQLITE_DONE) throw Failure("record a poll");
  }

  // May lag behind the latest poll by up to 5 seconds: with 100 stored, a poll at 104 is not
  // written (4 > 5 fails) and 100 is returned, while one at 106 replaces it. Null means the pair
  // has no record.
  std::optional<double> LastPoll(const std::string& poller, const std::string& target) override {
    Use u(lastPoll_);
    u.Text(1, poller);
    u.Text(2, target);
    const int rc = sqlite3_step(lastPoll_);
    if (rc == SQLITE_ROW) return sqlite3_column_double(lastPoll_, 0);
    if (rc != SQLITE_DONE) throw Failure("read a poll");
    return std::nullopt;
  }

  // The first win inserts a row with 1, later ones add to it. Each win also renews reached_at and
  // reached_seq, so they tell when the current total was reached.
  std::int64_t AddWin(const std::string& username, double now) override {
    Use u(addWin_);
    u.Text(1, username);
    u.Real(2, now);
    if (sqlite3_step(addWin_) != SQLITE_ROW) throw Failure("count a win");
    // Read now, since the next step ends the row. Stepping on to SQLITE_DONE finishes the
    // statement, so a failure at its end is reported instead of a total being returned.
    const std::int64_t wins = sqlite3_column_int64(addWin_, 0);
    if (sqlite3_step(addWin_) != SQLITE_DONE) throw Failure("count a win");
    return wins;
  }

  // Among equal totals, whoever reached the total first ranks higher, with reached_seq deciding at
  // equal times.
  std::vector<ScoreEntry> Top(int amount) override {
    std::vector<ScoreEntry> out;
    Use u(top_);
    u.Int(1, amount);
    // Declared outside the loop so that the check after it can tell the end of the rows from an
    // error that cut them short.
    int rc;
    while ((rc = sqlite3_step(top_)) == SQLITE_ROW) out.push_back({Column(top_, 0), sqlite3_column_int64(top_, 1)});
    if (rc != SQLITE_DONE) throw Failure("read the leaderboard");
    return out;
  }

  // There is no server to reach, so this answers without touching the database.
  bool Ping(std::string&) override { return true; }
  int SchemaVersion() override { return UserVersion(); }
  std::int64_t AccountCount() override {
    Use u(countAccounts_);
    // COUNT yields a row even for an empty table, so anything else is a failure.
    if (sqlite3_step(countAccounts_) != SQLITE_ROW) throw Failure("count accounts");
    return sqlite3_column_int64(countAccounts_, 0);
  }
  std::string Describe() const override { return "sqlite " + path_; }
  // Returns the first row only: "ok" for a sound database, otherwise the first report. If the
  // check cannot start, the text set at the beginning stands.
  std::string IntegrityCheck() override {
    sqlite3_stmt* s = nullptr;
    std::string out = "cannot run the check";
    if (sqlite3_prepare_v2(db_, "PRAGMA integrity_check;", -1, &s, nullptr) == SQLITE_OK &&
        sqlite3_step(s) == SQLITE_ROW) {
      out = Column(s, 0);
    }
    sqlite3_finalize(s);
    return out;
  }

 private:
  // Builds the exception and leaves throwing to the caller. sqlite3_errmsg describes the latest
  // call on the connection, so use this before any other call on it.
  StoreError Failure(const char* what) const { return StoreError(std::string("cannot ") + what + ": " + sqlite3_errmsg(db_)); }
  bool Exec(const char* sql) { return sqlite3_exec(db_, sql, nullptr, nullptr, nullptr) == SQLITE_OK; }
  // Gives -1 when the version cannot be read, which no migrated database reports.
  int UserVersion() {
    sqlite3_stmt* s = nullptr;
    int v = -1;
    if (sqlite3_prepare_v2(db_, "PRAGMA user_version;", -1, &s, nullptr) == SQLITE_OK && sqlite3_step(s) == SQLITE_ROW) {
      v = sqlite3_column_int(s, 0);
    }
    sqlite3_finalize(s);
    return v;
  }

  // Works for any statement with one text parameter that selects kColumns in order.
  std::optional<Account> Find(sqlite3_stmt* s, const std::string& key) {
    Use u(s);
    u.Text(1, key);
    const int rc = sqlite3_step(s);
    if (rc == SQLITE_ROW) return ReadAccount(s);
    if (rc != SQLITE_DONE) throw Failure("read an account");
    return std::nullopt;
  }

  sqlite3* db_;
  std::string path_;
  // Owned by the store, filled in by Setup and finalized in the destructor.
  sqlite3_stmt* insertAccount_ = nullptr;
  sqlite3_stmt* byPrivate_ = nullptr;
  sqlite3_stmt* byFriend_ = nullptr;
  sqlite3_stmt* byName_ = nullptr;
  sqlite3_stmt* setName_ = nullptr;
  sqlite3_stmt* setStatus_ = nullptr;
  sqlite3_stmt* addWin_ = nullptr;
  sqlite3_stmt* top_ = nullptr;
  sqlite3_stmt* countAccounts_ = nullptr;
  sqlite3_stmt* setRoom_ = nullptr;
  sqlite3_stmt* clearRoom_ = nullptr;
  sqlite3_stmt* roomOf_ = nullptr;
  sqlite3_stmt* recordPoll_ = nullptr;
  sqlite3_stmt* lastPoll_ = nullptr;
};

bool SqliteStore::Setup(std::string& error) {
  // Set first, so that the steps below wait up to 5000 ms for a lock held by another connection
  // before they fail.
  sqlite3_busy_timeout(db_, 5000);
  if (!Exec("PRAGMA journal_mode=WAL;") || !Exec("PRAGMA synchronous=FULL;")) {
    error = std::string("cannot set up the database: ") + sqlite3_errmsg(db_);
    return false;
  }
  const int version = UserVersion();
  if (version < 0 || version > kSchemaVersion) {
    error = "the database's schema version " + std::to_string(version) + " is newer than this program's (" +
            std::to_string(kSchemaVersion) + ")";
    return false;
  }
  // user_version doubles as the index of the next step: a database at 1 runs kMigrations[1] and
  // becomes 2, then kMigrations[2] and becomes 3. One already at 3 skips the loop.
  for (int v = version; v < kSchemaVersion; ++v) {
    // Each step and its version number in one transaction: a step runs whole or not at all.
    const std::string step = std::string("BEGIN IMMEDIATE;") + kMigrations[v] + "PRAGMA user_version = " +
                             std::to_string(v + 1) + ";COMMIT;";
    if (!Exec(step.c_str())) {
      // The message is taken before ROLLBACK, which would replace it. sqlite3_exec stops at the
      // first failing statement, so the transaction may still be open.
      error = "cannot migrate the database to schema version " + std::to_string(v + 1) + ": " + sqlite3_errmsg(db_);
      Exec("ROLLBACK;");
      return false;
    }
  }
  const char* kColumns = "private_id, friend_id, username, online, last_seen";
  struct {
    sqlite3_stmt** out;
    std::string sql;
  } statements[] = {
      {&insertAccount_,
       "INSERT INTO accounts (private_id, friend_id, username, online, last_seen, named_at, name_seq) "
       "VALUES (?1, ?2, ?3, 0, ?4, ?4, (SELECT COALESCE(MAX(name_seq), 0) + 1 FROM accounts)) "
       "ON CONFLICT(private_id) DO NOTHING"},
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
       "reached_seq = excluded.reached_seq RETURNING wins"},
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
  // Preparing comes after the migrations because it needs the tables to exist. On failure, the
  // statements made so far are finalized by the destructor.
  for (auto& s : statements) {
    if (sqlite3_prepare_v3(db_, s.sql.c_str(), -1, SQLITE_PREPARE_PERSISTENT, s.out, nullptr) != SQLITE_OK) {
      error = std::string("cannot prepare a statement: ") + sqlite3_errmsg(db_);
      return false;
    }
  }
  return true;
}

}  // namespace

std::unique_ptr<BackendStore> BackendStore::Open(const std::string& path, std::string& error) {
  sqlite3* db = nullptr;
  if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_FULLMUTEX,
                      nullptr) != SQLITE_OK) {
    // A failed open usually still yields a handle, which carries the message and must be closed;
    // it is null only when memory ran out.
    error = "cannot open the database \"" + path + "\": " + (db ? sqlite3_errmsg(db) : "out of memory");
    if (db) sqlite3_close(db);
    return nullptr;
  }
  // From here the store owns db, so returning null after a failed Setup closes it through the
  // destructor.
  auto store = std::make_unique<SqliteStore>(db, path);
  if (!store->Setup(error)) {
    error = "\"" + path + "\": " + error;
    return nullptr;
  }
  return store;
}

}  // namespace scramble::backend
