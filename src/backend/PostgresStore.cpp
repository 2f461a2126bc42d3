// The backend's store on PostgreSQL (libpqxx), for several instances on one database.
//
// Each change is one statement in one transaction; uniqueness is the database's (a primary
// key or unique constraint, with ON CONFLICT deciding the answer), never a read before the
// write; the sequence numbers that order names and scores come from database sequences. Rate
// limits live in an unlogged table (fast, and nothing of value is lost when the database
// restarts): a bucket is refilled and taken from by one atomic upsert, so every instance draws
// on the same bucket. The schema's migrations run under an advisory lock, so instances that
// start together migrate once.
#include "backend/BackendStore.h"

#include <pqxx/pqxx>

#include <mutex>

namespace scramble::backend {

namespace {

/// The schema's migrations, in order; `schema_migrations` records the versions applied.
const char* const kMigrations[] = {
    R"(
CREATE TABLE accounts (
  private_id TEXT PRIMARY KEY,
  friend_id TEXT NOT NULL UNIQUE,
  username TEXT NOT NULL,
  online BOOLEAN NOT NULL DEFAULT FALSE,
  last_seen DOUBLE PRECISION NOT NULL,
  named_at DOUBLE PRECISION NOT NULL,
  name_seq BIGINT NOT NULL
);
CREATE SEQUENCE account_name_seq;
CREATE INDEX accounts_by_name ON accounts(username, named_at DESC, name_seq DESC);
CREATE TABLE scores (
  username TEXT PRIMARY KEY,
  wins BIGINT NOT NULL,
  reached_at DOUBLE PRECISION NOT NULL,
  reached_seq BIGINT NOT NULL
);
CREATE SEQUENCE score_reached_seq;
CREATE INDEX scores_by_rank ON scores(wins DESC, reached_at, reached_seq);
CREATE UNLOGGED TABLE rate_buckets (
  key TEXT PRIMARY KEY,
  tokens DOUBLE PRECISION NOT NULL,
  at DOUBLE PRECISION NOT NULL,
  full_at DOUBLE PRECISION
);
CREATE INDEX rate_buckets_by_full_at ON rate_buckets(full_at);
CREATE TABLE presence_rooms (
  private_id TEXT PRIMARY KEY,
  room TEXT NOT NULL
);
CREATE TABLE presence_polls (
  poller TEXT NOT NULL,
  target TEXT NOT NULL,
  at DOUBLE PRECISION NOT NULL,
  PRIMARY KEY (poller, target)
);
)",
};
constexpr int kSchemaVersion = static_cast<int>(std::size(kMigrations));
/// The advisory lock that serialises migrations ("scramble" in ASCII, as a number).
constexpr long long kMigrationLock = 0x736372616d626c65LL;
/// How often (on the backend's clock) buckets that are full again are deleted.
constexpr double kPruneSeconds = 30;

const char* kColumns = "private_id, friend_id, username, online, last_seen";

Account ReadAccount(const pqxx::row& r) {
  Account a;
  a.privateId = r[0].as<std::string>();
  a.friendId = r[1].as<std::string>();
  a.username = r[2].as<std::string>();
  a.online = r[3].as<bool>();
  a.lastSeen = r[4].as<double>();
  return a;
}

class PostgresStore final : public BackendStore {
 public:
  explicit PostgresStore(std::string url) : url_(std::move(url)) {}

  bool Setup(std::string& error) {
    try {
      Connect();
      pqxx::work w(*conn_);
      // The lock first: even the bookkeeping table is made by one instance at a time.
      w.exec_params("SELECT pg_advisory_xact_lock($1)", kMigrationLock);
      w.exec("CREATE TABLE IF NOT EXISTS schema_migrations (version INTEGER PRIMARY KEY, "
             "applied_at TIMESTAMPTZ NOT NULL DEFAULT now())");
      const int version = w.exec("SELECT COALESCE(MAX(version), 0) FROM schema_migrations")[0][0].as<int>();
      if (version > kSchemaVersion) {
        error = "the database's schema version " + std::to_string(version) + " is newer than this program's (" +
                std::to_string(kSchemaVersion) + ")";
        return false;
      }
      for (int v = version; v < kSchemaVersion; ++v) {
        w.exec(kMigrations[v]);
        w.exec_params("INSERT INTO schema_migrations (version) VALUES ($1)", v + 1);
      }
      w.commit();
      Prepare();
      return true;
    } catch (const std::exception& e) {
      error = std::string("cannot set up the PostgreSQL database: ") + e.what();
      return false;
    }
  }

  Added AddAccount(const Account& a) override {
    try {
      return Run("add an account", [&](pqxx::connection& c) {
        pqxx::work w(c);
        auto r = w.exec_prepared("add_account", a.privateId, a.friendId, a.username, a.lastSeen);
        w.commit();
        return r.empty() ? Added::kPrivateIdTaken : Added::kAdded;
      });
    } catch (const pqxx::unique_violation&) {
      // The private id's conflict is answered by ON CONFLICT; a remaining one is the friend id's.
      return Added::kFriendIdTaken;
    }
  }

  std::optional<Account> FindByPrivateId(const std::string& id) override { return Find("by_private", id); }
  std::optional<Account> FindByFriendId(const std::string& id) override { return Find("by_friend", id); }
  std::optional<Account> FindByName(const std::string& name) override { return Find("by_name", name); }

  bool SetUsername(const std::string& privateId, const std::string& username, double now) override {
    return Run("rename an account", [&](pqxx::connection& c) {
      pqxx::work w(c);
      auto r = w.exec_prepared("set_name", privateId, username, now);
      w.commit();
      return r.affected_rows() == 1;
    });
  }

  bool SetStatus(const std::string& privateId, bool online, double now, const std::string& room) override {
    return Run("save a status", [&](pqxx::connection& c) {
      pqxx::work w(c);
      auto r = w.exec_prepared("set_status", privateId, online, now);
      const bool found = r.affected_rows() == 1;
      if (found && room.empty()) w.exec_prepared("clear_room", privateId);
      if (found && !room.empty()) w.exec_prepared("set_room", privateId, room);
      w.commit();
      return found;
    });
  }

  std::string RoomOf(const std::string& privateId) override {
    return Run("read a room", [&](pqxx::connection& c) {
      pqxx::read_transaction w(c);
      auto r = w.exec_prepared("room_of", privateId);
      return r.empty() ? std::string() : r[0][0].as<std::string>();
    });
  }

  void RecordPoll(const std::string& poller, const std::string& target, double now) override {
    Run("record a poll", [&](pqxx::connection& c) {
      pqxx::work w(c);
      w.exec_prepared("record_poll", poller, target, now);
      w.commit();
    });
  }

  std::optional<double> LastPoll(const std::string& poller, const std::string& target) override {
    return Run("read a poll", [&](pqxx::connection& c) -> std::optional<double> {
      pqxx::read_transaction w(c);
      auto r = w.exec_prepared("last_poll", poller, target);
      if (r.empty()) return std::nullopt;
      return r[0][0].as<double>();
    });
  }

  std::int64_t AddWin(const std::string& username, double now) override {
    return Run("count a win", [&](pqxx::connection& c) {
      pqxx::work w(c);
      auto r = w.exec_prepared("add_win", username, now);
      w.commit();
      return r[0][0].as<std::int64_t>();
    });
  }

  std::vector<ScoreEntry> Top(int amount) override {
    return Run("read the leaderboard", [&](pqxx::connection& c) {
      pqxx::read_transaction w(c);
      std::vector<ScoreEntry> out;
      for (const auto& row : w.exec_prepared("top", amount)) {
        out.push_back({row[0].as<std::string>(), row[1].as<std::int64_t>()});
      }
      return out;
    });
  }

  Token TakeToken(const std::string& key, const RateLimit& limit, double now) override {
    return Run("take a rate token", [&](pqxx::connection& c) {
      pqxx::work w(c);
      auto r = w.exec_prepared("take_token", key, limit.burst, limit.perSecond, now);
      if (now - lastPrune_ > kPruneSeconds) {
        w.exec_prepared("prune_tokens", now);
        lastPrune_ = now;
      }
      w.commit();
      return r.empty() ? Token::kEmpty : Token::kTaken;
    });
  }

  bool Ping(std::string& why) override {
    // Its own connection: readiness is asked from the admin thread, beside the requests.
    try {
      std::lock_guard lock(pingMutex_);
      if (!ping_ || !ping_->is_open()) ping_ = std::make_unique<pqxx::connection>(url_);
      pqxx::nontransaction n(*ping_);
      n.exec("SELECT 1");
      return true;
    } catch (const std::exception& e) {
      ping_.reset();
      why = std::string("the database does not answer: ") + e.what();
      return false;
    }
  }

  int SchemaVersion() override {
    return Run("read the schema version", [&](pqxx::connection& c) {
      pqxx::read_transaction w(c);
      return w.exec("SELECT COALESCE(MAX(version), 0) FROM schema_migrations")[0][0].as<int>();
    });
  }

  std::int64_t AccountCount() override {
    return Run("count accounts", [&](pqxx::connection& c) {
      pqxx::read_transaction w(c);
      return w.exec("SELECT COUNT(*) FROM accounts")[0][0].as<std::int64_t>();
    });
  }

  std::string IntegrityCheck() override {
    return Run("check the database", [&](pqxx::connection& c) {
      pqxx::read_transaction w(c);
      const auto n = w.exec("SELECT COUNT(*) FROM accounts a JOIN accounts b ON a.friend_id = b.friend_id "
                            "AND a.private_id <> b.private_id")[0][0].as<std::int64_t>();
      return n == 0 ? std::string("ok") : std::string("friend ids shared by several accounts");
    });
  }

  std::string Describe() const override {
    if (!conn_) return "postgresql";
    return std::string("postgresql ") + (conn_->hostname() ? conn_->hostname() : "") + ":" +
           (conn_->port() ? conn_->port() : "") + "/" + (conn_->dbname() ? conn_->dbname() : "");
  }

 private:
  void Connect() {
    conn_ = std::make_unique<pqxx::connection>(url_);
  }

  void Prepare() {
    auto& c = *conn_;
    c.prepare("add_account",
              "INSERT INTO accounts (private_id, friend_id, username, online, last_seen, named_at, name_seq) "
              "VALUES ($1, $2, $3, FALSE, $4, $4, nextval('account_name_seq')) "
              "ON CONFLICT (private_id) DO NOTHING RETURNING 1");
    c.prepare("by_private", std::string("SELECT ") + kColumns + " FROM accounts WHERE private_id = $1");
    c.prepare("by_friend", std::string("SELECT ") + kColumns + " FROM accounts WHERE friend_id = $1");
    c.prepare("by_name", std::string("SELECT ") + kColumns +
                             " FROM accounts WHERE username = $1 ORDER BY named_at DESC, name_seq DESC LIMIT 1");
    c.prepare("set_name",
              "UPDATE accounts SET username = $2, last_seen = $3, named_at = $3, "
              "name_seq = nextval('account_name_seq') WHERE private_id = $1");
    c.prepare("set_status", "UPDATE accounts SET online = $2, last_seen = $3 WHERE private_id = $1");
    c.prepare("add_win",
              "INSERT INTO scores AS s (username, wins, reached_at, reached_seq) "
              "VALUES ($1, 1, $2, nextval('score_reached_seq')) "
              "ON CONFLICT (username) DO UPDATE SET wins = s.wins + 1, reached_at = EXCLUDED.reached_at, "
              "reached_seq = EXCLUDED.reached_seq RETURNING wins");
    c.prepare("top", "SELECT username, wins FROM scores ORDER BY wins DESC, reached_at, reached_seq LIMIT $1");
    // $2 burst, $3 per second, $4 now. The bucket's refill and the take are one statement on its
    // row: no other instance can come between them. A refused take changes nothing.
    c.prepare("take_token",
              "INSERT INTO rate_buckets AS b (key, tokens, at, full_at) "
              "VALUES ($1, $2::float8 - 1, $4::float8, $4::float8 + 1 / NULLIF($3::float8, 0)) "
              "ON CONFLICT (key) DO UPDATE SET "
              "tokens = LEAST($2, b.tokens + GREATEST(0, $4 - b.at) * $3) - 1, "
              "at = GREATEST(b.at, $4), "
              "full_at = GREATEST(b.at, $4) + ($2 - LEAST($2, b.tokens + GREATEST(0, $4 - b.at) * $3) + 1) / "
              "NULLIF($3, 0) "
              "WHERE LEAST($2, b.tokens + GREATEST(0, $4 - b.at) * $3) >= 1 - 1e-9 "
              "RETURNING tokens");
    c.prepare("prune_tokens", "DELETE FROM rate_buckets WHERE full_at <= $1");
    c.prepare("set_room",
              "INSERT INTO presence_rooms (private_id, room) VALUES ($1, $2) "
              "ON CONFLICT (private_id) DO UPDATE SET room = EXCLUDED.room");
    c.prepare("clear_room", "DELETE FROM presence_rooms WHERE private_id = $1");
    c.prepare("room_of", "SELECT room FROM presence_rooms WHERE private_id = $1");
    // A poll within a few seconds of the last one of the same pair is not written again.
    c.prepare("record_poll",
              "INSERT INTO presence_polls AS p (poller, target, at) VALUES ($1, $2, $3) "
              "ON CONFLICT (poller, target) DO UPDATE SET at = EXCLUDED.at WHERE EXCLUDED.at - p.at > 5");
    c.prepare("last_poll", "SELECT at FROM presence_polls WHERE poller = $1 AND target = $2");
  }

  std::optional<Account> Find(const char* statement, const std::string& key) {
    return Run("read an account", [&](pqxx::connection& c) -> std::optional<Account> {
      pqxx::read_transaction w(c);
      auto r = w.exec_prepared(statement, key);
      if (r.empty()) return std::nullopt;
      return ReadAccount(r[0]);
    });
  }

  /// Runs `f` on the connection, connecting again first when the last one broke.
  template <class F>
  auto Run(const char* what, F&& f) -> decltype(f(std::declval<pqxx::connection&>())) {
    try {
      if (!conn_ || !conn_->is_open()) {
        Connect();
        Prepare();
      }
      return f(*conn_);
    } catch (const pqxx::unique_violation&) {
      throw;
    } catch (const pqxx::broken_connection& e) {
      conn_.reset();
      throw StoreError(std::string("cannot ") + what + ": the database connection broke: " + e.what());
    } catch (const std::exception& e) {
      throw StoreError(std::string("cannot ") + what + ": " + e.what());
    }
  }

  std::string url_;
  std::unique_ptr<pqxx::connection> conn_;
  double lastPrune_ = 0;
  std::mutex pingMutex_;
  std::unique_ptr<pqxx::connection> ping_;
};

}  // namespace

std::unique_ptr<BackendStore> BackendStore::OpenPostgres(const std::string& url, std::string& error) {
  auto store = std::make_unique<PostgresStore>(url);
  if (!store->Setup(error)) return nullptr;
  return store;
}

}  // namespace scramble::backend
