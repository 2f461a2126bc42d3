// The PostgreSQL store: the same answers as SQLite, and what several instances on one database
// need: racing registrations decided by the database, rate limits that hold across instances,
// migrations that run once.

#include "BackendFixture.h"
#include "PostgresCluster.h"
#include "backend/BackendServer.h"

#include <gmock/gmock.h>
#include <httplib.h>

#include <atomic>
#include <thread>

namespace scramble::backend::testing {
namespace {

using ::testing::HasSubstr;

// Expands to two declarations and a fatal assertion, so it can stand once per scope and only in a
// function returning void. On failure it leaves just the enclosing function, with the text Get
// stored in `clusterError` as the message.
#define NEED_CLUSTER(cluster)                              \
  std::string clusterError;                                \
  PostgresCluster* cluster = PostgresCluster::Get(clusterError); \
  ASSERT_TRUE(cluster) << clusterError

// Gives predictable ids in place of random ones. The counter sits behind a shared_ptr, so copies
// of the returned callable go on with one sequence instead of each restarting. It is raised before
// printing: a start of 0xab00 yields ...ab01 first. The buffer holds 32 hex digits and the
// terminator.
BackendCore::IdSource CountingIds(unsigned start) {
  auto n = std::make_shared<unsigned>(start);
  return [n] {
    char buf[33];
    std::snprintf(buf, sizeof buf, "%032x", ++*n);
    return std::string(buf);
  };
}

TEST(PostgresStore, GivesTheSameAnswersAsSqlite) {
  NEED_CLUSTER(cluster);
  std::string error;
  auto pg = BackendStore::OpenPostgres(cluster->NewDatabase(), error);
  ASSERT_TRUE(pg) << error;
  auto lite = BackendStore::Open(":memory:", error);
  ASSERT_TRUE(lite) << error;
  BackendSettings s;
  // A burst of two, then one more per 60 seconds. Cy's reports at 21 and 22 use up the burst, so
  // the one at 23 brings the limit into the comparison.
  s.reportsPerName = {2, 1.0 / 60};
  BackendCore onPg(std::move(pg), s, CountingIds(0xab00));
  // Both cores must start from the same id, because the ids appear in the answers and the bodies
  // are compared as text.
  BackendCore onLite(std::move(lite), s, CountingIds(0xab00));
  const std::string ada = "3f2504e0-4f89-41d3-9a0c-0305e82c3301", bo = "9b2e8f61-0c4d-4e5a-8b7f-1a2b3c4d5e6f";
  const char* a = BackendCore::kAccountsPath;
  const char* l = BackendCore::kLeaderboardPath;
  // The steps build on each other, so their order matters. Ada receives id ...ab01 and Bo ...ab03;
  // one id is drawn between them, at Eve's attempt with Ada's guid. Adding or removing a
  // registration shifts the ids written into the later steps. `at` is the request's own time in
  // seconds and drops back to 20 for the leaderboard steps.
  struct Step {
    const char* path;
    std::vector<std::pair<std::string, std::string>> form;
    double at;
  } steps[] = {
      {a, {{"username", "Ada"}, {"guid", ada}, {"action", "add-user"}}, 10},
      {a, {{"username", "Eve"}, {"guid", ada}, {"action", "add-user"}}, 11},
      {a, {{"username", "Bo-x"}, {"guid", bo}, {"action", "add-user"}}, 12},
      {a, {{"username", "Ada"}, {"guid", bo}, {"action", "set-username"}}, 13},
      {a, {{"username", "Ada"}, {"action", "get-details"}}, 14},
      {a, {{"guid", ada}, {"status", "1"}, {"action", "update-status"}}, 15},
      {a, {{"guid", "00000000000000000000000000000000"}, {"status", "1"}, {"action", "update-status"}}, 15},
      {a, {{"guid", "0000000000000000000000000000ab01"}, {"action", "get-status"}}, 16},
      {a, {{"guid", "0000000000000000000000000000ab01"}, {"action", "get-status"}}, 700},
      // Ada in a private room; Bo learns its code once each polls the other.
      {a, {{"guid", ada}, {"status", "1"}, {"room", "ABC123"}, {"action", "update-status"}}, 701},
      {a, {{"guid", "0000000000000000000000000000ab01"}, {"me", bo}, {"action", "get-status"}}, 702},
      {a, {{"guid", "0000000000000000000000000000ab03"}, {"me", ada}, {"action", "get-status"}}, 703},
      {a, {{"guid", "0000000000000000000000000000ab01"}, {"me", bo}, {"action", "get-status"}}, 709},
      {a, {{"guid", ada}, {"status", "1"}, {"action", "update-status"}}, 710},
      {a, {{"guid", "0000000000000000000000000000ab01"}, {"me", bo}, {"action", "get-status"}}, 716},
      {l, {{"action", "set"}, {"username", "Ada"}}, 20},
      {l, {{"action", "set"}, {"username", "Cy"}}, 21},
      {l, {{"action", "set"}, {"username", "Cy"}}, 22},
      {l, {{"action", "set"}, {"username", "Cy"}}, 23},
      {l, {{"action", "set"}, {"username", "Ada"}}, 24},
      {l, {{"action", "get"}, {"amount", "10"}}, 25},
      {l, {{"action", "set"}, {"username", "Robert'); DROP TABLE scores;--"}}, 26},
      {l, {{"action", "get"}, {"amount", "2"}}, 27},
  };
  std::vector<std::string> answers;
  for (const Step& step : steps) {
    const BackendRequest r{step.path, Encode(step.form), "198.51.100.7", step.at};
    const BackendAnswer x = onPg.Handle(r), y = onLite.Handle(r);
    answers.push_back(x.body);
    EXPECT_EQ(x.status, y.status) << r.body;
    EXPECT_EQ(x.body, y.body) << r.body;
    // Equal answers alone would also pass if both stores failed alike, so the PostgreSQL side must
    // report no failure at all.
    EXPECT_EQ(x.failure, "") << r.body;
  }
  // Shows that the private room exchange really succeeded, which agreement between the stores
  // can't. Bo polls at 702, Ada polls back at 703, and Bo's poll at 709 carries the code.
  EXPECT_THAT(answers, ::testing::Contains("success-0000000000000000000000000000ab01-1-ABC123"));
  EXPECT_EQ(onPg.store().IntegrityCheck(), "ok");
  // Ada and Bo only: Eve's attempt reused Ada's guid and must leave no account behind.
  EXPECT_EQ(onPg.store().AccountCount(), 2);
}

/// Two instances of the service on one database, on one clock the test moves.
class TwoInstances : public ::testing::Test {
 protected:
  // Each server gets its own store opened on the same URL, so whatever the two instances share has
  // to go through the database. A failed assertion returns from here and leaves the later slots
  // null.
  void Start(BackendSettings s) {
    NEED_CLUSTER(cluster);
    const std::string url = cluster->NewDatabase();
    for (int i = 0; i < 2; ++i) {
      std::string error;
      auto store = BackendStore::OpenPostgres(url, error);
      ASSERT_TRUE(store) << error;
      servers[i] = std::make_unique<BackendServer>(std::make_unique<BackendCore>(std::move(store), s, nullptr),
                                                   [this] { return now.load(); }, &metrics[i], &log);
      // Port 0 lets the system choose a free port, and Bind returns the one chosen.
      ports[i] = servers[i]->Bind("127.0.0.1", 0, error);
      ASSERT_GT(ports[i], 0) << error;
      ASSERT_TRUE(servers[i]->Start(error)) << error;
    }
  }
  httplib::Result Post(int instance, const char* path, const std::vector<std::pair<std::string, std::string>>& form) {
    // A client per call, so the racing threads share no connection.
    httplib::Client c("127.0.0.1", ports[instance]);
    return c.Post(path, Encode(form), "application/x-www-form-urlencoded");
  }
  void TearDown() override {
    for (auto& s : servers) {
      // Slots stay null when Start gave up early or was never reached.
      if (s) s->Stop();
    }
  }

  // Atomic because the test moves it while the servers' threads may be reading it.
  std::atomic<double> now{1000};
  ops::MetricRegistry metrics[2];
  ops::JsonLog log{stderr, 1000, 1000};
  // Declared after the clock, metrics and log that the servers point to, so that it is destroyed
  // before them.
  std::unique_ptr<BackendServer> servers[2];
  int ports[2] = {0, 0};
};

TEST_F(TwoInstances, RacingRegistrationsGiveOneSuccessAndOneExistsNeverAFailure) {
  BackendSettings s;
  s.accountWritesPerAddress = {0, 0};  // unlimited: the race is what is tested
  Start(s);
  constexpr int kRaces = 40;
  std::atomic<int> successes{0}, exists{0}, other{0};
  for (int race = 0; race < kRaces; ++race) {
    char guid[40];
    // The race number makes each round's guid new, while both attempts within a round use the same
    // name and guid.
    std::snprintf(guid, sizeof guid, "%08x-1111-4222-8333-444455556666", race);
    std::atomic<int> ready{0};
    auto attempt = [&](int instance) {
      // A spin barrier: neither thread posts until both have arrived, which makes the two requests
      // overlap as far as possible.
      ++ready;
      while (ready < 2) std::this_thread::yield();
      auto r = Post(instance, BackendCore::kAccountsPath,
                    {{"username", "Racer" + std::to_string(race)}, {"guid", guid}, {"action", "add-user"}});
      if (r && r->status == 200 && r->body.rfind("success", 0) == 0) {
        ++successes;
      } else if (r && r->status == 200 && r->body == "error: that account exists already") {
        ++exists;
      } else {
        // Also counts a missing reply and any status but 200, so a refusal or server error can't
        // pass for a lost race.
        ++other;
      }
    };
    std::thread a(attempt, 0), b(attempt, 1);
    a.join();
    b.join();
  }
  EXPECT_EQ(successes, kRaces);
  EXPECT_EQ(exists, kRaces);
  EXPECT_EQ(other, 0);
  // The loser's conflict must not be counted as a database error either. The trailing brace
  // matches a sample with labels, not the mere mention of the metric's name.
  for (auto& m : metrics) EXPECT_THAT(m.Render(), ::testing::Not(HasSubstr("backend_database_errors_total{")));
}

TEST_F(TwoInstances, ARateLimitHoldsAcrossBothAndRefillsOneRequestPerInterval) {
  BackendSettings s;
  // Four requests at once, refilled at one per 60 seconds.
  s.lookupsPerAddress = {4, 1.0 / 60};
  Start(s);
  auto lookup = [&](int instance) {
    auto r = Post(instance, BackendCore::kAccountsPath, {{"username", "Nobody"}, {"action", "get-details"}});
    // -1 stands for no reply, which can't be confused with an HTTP status.
    return r ? r->status : -1;
  };
  // The burst is shared: four lookups spread over both instances, then both refuse.
  EXPECT_EQ(lookup(0), 200);
  EXPECT_EQ(lookup(1), 200);
  EXPECT_EQ(lookup(0), 200);
  EXPECT_EQ(lookup(1), 200);
  EXPECT_EQ(lookup(0), 429);
  EXPECT_EQ(lookup(1), 429);
  now = now + 59;
  // 59 seconds refill 59/60 of a request, still short of a whole one. This refusal must cost
  // nothing, or the lookup a second later would fail too.
  EXPECT_EQ(lookup(1), 429);
  // One refill interval after the burst was spent: exactly one more, on either instance.
  now = now + 1;
  EXPECT_EQ(lookup(1), 200);
  EXPECT_EQ(lookup(0), 429);
  EXPECT_EQ(lookup(1), 429);
}

TEST(PostgresStore, MigrationsRunOnceWhenInstancesStartTogether) {
  NEED_CLUSTER(cluster);
  const std::string url = cluster->NewDatabase();
  std::unique_ptr<BackendStore> stores[4];
  std::string errors[4];
  std::vector<std::thread> starting;
  // `i` is captured by value because the loop moves on while the threads run. Each thread writes
  // only its own slots, so no lock is needed, and the joins come before any slot is read.
  for (int i = 0; i < 4; ++i) starting.emplace_back([&, i] { stores[i] = BackendStore::OpenPostgres(url, errors[i]); });
  for (auto& t : starting) t.join();
  for (int i = 0; i < 4; ++i) {
    ASSERT_TRUE(stores[i]) << errors[i];
    EXPECT_EQ(stores[i]->SchemaVersion(), 1);
  }
  pqxx::connection c(url);
  pqxx::read_transaction w(c);
  // Four starters but one recorded migration: a second run that recorded itself would raise the
  // count.
  EXPECT_EQ(w.exec("SELECT COUNT(*) FROM schema_migrations")[0][0].as<int>(), 1);
  std::string error;
  // An unreachable server must come back as a null store with a readable message.
  EXPECT_FALSE(BackendStore::OpenPostgres("postgresql://scramble@127.0.0.1:1/none", error));
  EXPECT_THAT(error, HasSubstr("cannot set up the PostgreSQL database"));
}

}  // namespace
}  // namespace scramble::backend::testing
