// The service over HTTP: answers through cpp-httplib, oversized bodies, and a process killed
// in the middle of writes that restarts with everything it had answered for.

#include "BackendFixture.h"
#include "backend/BackendServer.h"

#include <gmock/gmock.h>
#include <httplib.h>

#include <atomic>
#include <csignal>
#include <filesystem>
#include <mutex>
#include <set>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <fcntl.h>

extern char** environ;

namespace scramble::backend::testing {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;

httplib::Result Post(httplib::Client& c, const std::string& path,
                     const std::vector<std::pair<std::string, std::string>>& fields) {
  return c.Post(path.c_str(), Encode(fields), "application/x-www-form-urlencoded");
}

TEST(BackendServer, AnswersOverHttpAndRefusesOversizedBodiesPlainly) {
  std::string error;
  auto store = BackendStore::Open(":memory:", error);
  ASSERT_TRUE(store) << error;
  BackendServer server(std::make_unique<BackendCore>(std::move(store), BackendSettings{}, nullptr));
  const int port = server.Bind("127.0.0.1", 0, error);
  ASSERT_GT(port, 0) << error;
  server.Start();
  httplib::Client c("127.0.0.1", port);

  auto added = Post(c, "/GetUser.php", {{"username", "Ada"}, {"guid", "3f2504e0-4f89-41d3-9a0c-0305e82c3301"}, {"action", "add-user"}});
  ASSERT_TRUE(added);
  EXPECT_EQ(added->status, 200);
  EXPECT_THAT(added->body, HasSubstr("success"));
  auto found = Post(c, "/GetUser.php", {{"username", "Ada"}, {"action", "get-details"}});
  ASSERT_TRUE(found);
  EXPECT_THAT(found->body, ::testing::StartsWith("success-Ada-"));
  auto reported = Post(c, "/leaderboard/core.php", {{"action", "set"}, {"username", "Ada"}});
  ASSERT_TRUE(reported);
  auto top = Post(c, "/leaderboard/core.php", {{"action", "get"}, {"amount", "10"}});
  ASSERT_TRUE(top);
  EXPECT_EQ(top->body, "success;1-Ada-1");

  auto huge = Post(c, "/leaderboard/core.php", {{"action", "set"}, {"username", std::string(1 << 20, 'x')}});
  ASSERT_TRUE(huge);
  EXPECT_EQ(huge->status, 413);
  EXPECT_THAT(huge->body, Not(HasSubstr("success")));
  auto other = c.Get("/GetUser.php");
  ASSERT_TRUE(other);
  EXPECT_THAT(other->body, Not(HasSubstr("success")));
  auto after = Post(c, "/leaderboard/core.php", {{"action", "get"}, {"amount", "10"}});
  ASSERT_TRUE(after);
  EXPECT_EQ(after->body, "success;1-Ada-1");
  server.Stop();
}

/// `scramble backend` as a child process.
class BackendProcess {
 public:
  BackendProcess(const std::string& db, int port) : port_(port) {
    std::string portText = std::to_string(port);
    std::vector<std::string> args = {SCRAMBLE_BINARY, "backend", "--host", "127.0.0.1", "--port", portText, "--db", db};
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    EXPECT_EQ(posix_spawn(&pid_, SCRAMBLE_BINARY, &actions, nullptr, argv.data(), environ), 0);
    posix_spawn_file_actions_destroy(&actions);
  }
  ~BackendProcess() { Kill(); }
  /// Waits (by attempts) until the service answers.
  bool WaitReady() {
    for (int i = 0; i < 500; ++i) {
      httplib::Client c("127.0.0.1", port_);
      if (auto r = Post(c, "/leaderboard/core.php", {{"action", "get"}, {"amount", "1"}}); r && r->status == 200) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
  }
  void Kill() {
    if (pid_ <= 0) return;
    ::kill(pid_, SIGKILL);
    int status = 0;
    waitpid(pid_, &status, 0);
    pid_ = -1;
  }

 private:
  pid_t pid_ = -1;
  int port_;
};

int FreePort() {
  int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t len = sizeof a;
  ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
  ::close(fd);
  return ntohs(a.sin_port);
}

std::string GuidFor(int writer, int i) {
  char buf[40];
  std::snprintf(buf, sizeof buf, "%08x-0000-4000-8000-%012x", writer + 1, i);
  return buf;
}

TEST(BackendProcessTest, AKilledBackendRestartsWithEveryCommittedAccountAndScore) {
  const auto dir = std::filesystem::temp_directory_path() / ("scramble-backend-" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  const std::string db = (dir / "backend.db").string();
  const int port = FreePort();

  std::mutex mutex;
  std::set<std::string> accounts;           // names answered with success
  std::map<std::string, int> wins;          // wins answered with success
  {
    BackendProcess backend(db, port);
    ASSERT_TRUE(backend.WaitReady());
    std::atomic<bool> stop{false};
    std::atomic<int> successes{0};
    std::atomic<int> writing{4};
    std::vector<std::thread> writers;
    for (int w = 0; w < 4; ++w) {
      writers.emplace_back([&, w] {
        struct Done {
          std::atomic<int>& writing;
          ~Done() { --writing; }
        } done{writing};
        httplib::Client c("127.0.0.1", port);
        for (int i = 0; !stop; ++i) {
          const std::string name = "W" + std::to_string(w) + "_" + std::to_string(i);
          auto a = Post(c, "/GetUser.php", {{"username", name}, {"guid", GuidFor(w, i)}, {"action", "add-user"}});
          if (!a) return;  // the process is gone
          if (a->body.find("success") != std::string::npos) {
            std::lock_guard lock(mutex);
            accounts.insert(name);
          }
          auto s = Post(c, "/leaderboard/core.php", {{"action", "set"}, {"username", "Team" + std::to_string(w)}});
          if (!s) return;
          if (s->body.find("success") != std::string::npos) {
            std::lock_guard lock(mutex);
            ++wins["Team" + std::to_string(w)];
          }
          ++successes;
        }
      });
    }
    // Until enough writes were answered; bounded, since writers whose process died on its own
    // stop before that.
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (successes < 60 && writing > 0 && std::chrono::steady_clock::now() < giveUp) {
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    backend.Kill();  // in the middle of the writes
    stop = true;
    for (auto& t : writers) t.join();
  }
  ASSERT_GE(accounts.size(), 60u);

  BackendProcess again(db, port);
  ASSERT_TRUE(again.WaitReady());
  httplib::Client c("127.0.0.1", port);
  for (const std::string& name : accounts) {
    auto r = Post(c, "/GetUser.php", {{"username", name}, {"action", "get-details"}});
    ASSERT_TRUE(r);
    EXPECT_THAT(r->body, ::testing::StartsWith("success-" + name + "-")) << name;
  }
  auto top = Post(c, "/leaderboard/core.php", {{"action", "get"}, {"amount", "10"}});
  ASSERT_TRUE(top);
  for (auto& [team, n] : wins) {
    // A report in flight at the kill may have been stored without its answer getting out: at
    // least every answered win is there, and at most one more per writer.
    const auto at = top->body.find("-" + team + "-");
    ASSERT_NE(at, std::string::npos) << team;
    const int stored = std::stoi(top->body.substr(at + team.size() + 2));
    EXPECT_GE(stored, n) << team;
    EXPECT_LE(stored, n + 1) << team;
  }
  again.Kill();
  std::error_code ec;
  std::filesystem::remove_all(dir, ec);
}

}  // namespace
}  // namespace scramble::backend::testing
