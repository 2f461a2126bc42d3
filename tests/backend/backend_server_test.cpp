// The service over HTTP: answers through cpp-httplib, oversized bodies, and a process killed
// in the middle of writes that restarts with everything it had answered for.

#include "BackendFixture.h"
#include "PostgresCluster.h"
#include "backend/BackendServer.h"

#include <gmock/gmock.h>
#include <curl/curl.h>
#include <httplib.h>

#include <atomic>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <sstream>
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

// Handed to posix_spawn below so that the child runs with this process's environment.
extern char** environ;

namespace scramble::backend::testing {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;

// A client writing a body the server refused and stopped reading gets EPIPE, not a signal.
const bool kIgnoreBrokenPipes = [] {
  std::signal(SIGPIPE, SIG_IGN);
  return true;
}();

// The result is empty when no HTTP response arrived at all, so callers must test it before reading
// a status or body.
httplib::Result Post(httplib::Client& c, const std::string& path,
                     const std::vector<std::pair<std::string, std::string>>& fields) {
  return c.Post(path.c_str(), Encode(fields), "application/x-www-form-urlencoded");
}

struct CurlAnswer {
  long status = 0;
  std::string body;
  std::string error;
};

/// A POST through libcurl, as the game's own client sends it. `caFile`: trust this certificate.
CurlAnswer CurlPost(const std::string& url, const std::string& body, const std::string& caFile = {}) {
  CurlAnswer out;
  CURL* curl = curl_easy_init();
  curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
  curl_easy_setopt(curl, CURLOPT_POSTFIELDS, body.c_str());
  curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE, static_cast<long>(body.size()));
  curl_easy_setopt(curl, CURLOPT_TIMEOUT, 10L);
  curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
  if (!caFile.empty()) curl_easy_setopt(curl, CURLOPT_CAINFO, caFile.c_str());
  curl_easy_setopt(curl, CURLOPT_WRITEDATA, &out.body);
  curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, +[](char* p, size_t size, size_t n, void* s) {
    static_cast<std::string*>(s)->append(p, size * n);
    return size * n;
  });
  const CURLcode rc = curl_easy_perform(curl);
  if (rc != CURLE_OK) out.error = curl_easy_strerror(rc);
  curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &out.status);
  curl_easy_cleanup(curl);
  return out;
}

TEST(BackendServer, AnswersOverHttpAndRefusesOversizedBodiesPlainly) {
  std::string error;
  auto store = BackendStore::Open(":memory:", error);
  ASSERT_TRUE(store) << error;
  BackendServer server(std::make_unique<BackendCore>(std::move(store), BackendSettings{}, nullptr));
  const int port = server.Bind("127.0.0.1", 0, error);
  ASSERT_GT(port, 0) << error;
  ASSERT_TRUE(server.Start(error)) << error;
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

  // The game's client (libcurl) sends a large body after "Expect: 100-continue": the refusal
  // comes before the body is sent.
  auto huge = CurlPost("http://127.0.0.1:" + std::to_string(port) + "/leaderboard/core.php",
                       Encode({{"action", "set"}, {"username", std::string(1 << 20, 'x')}}));
  EXPECT_EQ(huge.status, 413);
  EXPECT_THAT(huge.body, HasSubstr("error: the request is larger than 4096 bytes"));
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
  /// `store`: "--db FILE" or "--postgres URL" as two words; `log`: where its stderr goes.
  BackendProcess(std::vector<std::string> store, int port, const std::string& log = "/dev/null") : port_(port) {
    std::string portText = std::to_string(port);
    std::vector<std::string> args = {SCRAMBLE_BINARY, "backend", "--host", "127.0.0.1", "--port", portText,
                                     "--admin-port", "0"};
    args.insert(args.end(), store.begin(), store.end());
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 2, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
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
  void Kill() { Signal(SIGKILL); }
  /// Sends `signal` and waits for the process to end; its wait status.
  int Signal(int signal) {
    if (pid_ <= 0) return -1;
    ::kill(pid_, signal);
    int status = 0;
    waitpid(pid_, &status, 0);
    pid_ = -1;
    return status;
  }
  /// Waits for the process to end by itself (boundedly); its wait status, or -1.
  int Wait() {
    for (int i = 0; i < 500 && pid_ > 0; ++i) {
      int status = 0;
      if (waitpid(pid_, &status, WNOHANG) == pid_) {
        pid_ = -1;
        return status;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return -1;
  }
  pid_t pid() const { return pid_; }

 private:
  pid_t pid_ = -1;
  int port_;
};

// Gives each account its own id: writer 0 with i = 5 yields
// `00000001-0000-4000-8000-000000000005`.
std::string GuidFor(int writer, int i) {
  char buf[40];
  std::snprintf(buf, sizeof buf, "%08x-0000-4000-8000-%012x", writer + 1, i);
  return buf;
}

/// Kills `scramble backend` on `store` in the middle of writes from several clients, starts it
/// again and checks that every write it had answered for is there.
void KillUnderWritersAndRestart(const std::vector<std::string>& store) {
  const int port = scramble::testing::FreeLoopbackPort();

  std::mutex mutex;
  std::set<std::string> accounts;           // names answered with success
  std::map<std::string, int> wins;          // wins answered with success
  {
    BackendProcess backend(store, port);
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

  BackendProcess again(store, port);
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
}

TEST(BackendProcessTest, AKilledBackendRestartsWithEveryCommittedAccountAndScore) {
  const auto dir = std::filesystem::temp_directory_path() / ("scramble-backend-" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  KillUnderWritersAndRestart({"--db", (dir / "backend.db").string()});
  std::error_code ec;
  std::filesystem::remove_all(dir, ec);
}

TEST(BackendProcessTest, AKilledBackendOnPostgresRestartsWithEveryCommittedAccountAndScore) {
  std::string error;
  PostgresCluster* cluster = PostgresCluster::Get(error);
  ASSERT_TRUE(cluster) << error;
  KillUnderWritersAndRestart({"--postgres", cluster->NewDatabase()});
}

std::string ReadText(const std::filesystem::path& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

TEST(BackendProcessTest, SigtermFinishesTheRequestInFlightTakesNoNewOneAndExitsCleanly) {
  const auto dir = std::filesystem::temp_directory_path() / ("scramble-term-" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  const int port = scramble::testing::FreeLoopbackPort();
  BackendProcess backend({"--db", (dir / "b.db").string()}, port, (dir / "log").string());
  ASSERT_TRUE(backend.WaitReady());

  // A second instance on the same port refuses to start and says why.
  BackendProcess second({"--db", (dir / "c.db").string()}, port, (dir / "second").string());
  const int secondStatus = second.Wait();
  ASSERT_TRUE(WIFEXITED(secondStatus));
  EXPECT_EQ(WEXITSTATUS(secondStatus), 1);
  EXPECT_THAT(ReadText(dir / "second"), HasSubstr("the port is in use"));

  // A request whose body is half sent when the signal comes.
  const std::string body = Encode({{"action", "get"}, {"amount", "5"}});
  int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in to{};
  to.sin_family = AF_INET;
  to.sin_port = htons(static_cast<std::uint16_t>(port));
  to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ASSERT_EQ(::connect(fd, reinterpret_cast<sockaddr*>(&to), sizeof to), 0);
  const std::string head = "POST /leaderboard/core.php HTTP/1.1\r\nHost: x\r\nContent-Length: " +
                           std::to_string(body.size()) + "\r\n\r\n" + body.substr(0, 5);
  ASSERT_EQ(::send(fd, head.data(), head.size(), MSG_NOSIGNAL), static_cast<ssize_t>(head.size()));
  std::this_thread::sleep_for(std::chrono::milliseconds(100));  // the server has the headers
  ::kill(backend.pid(), SIGTERM);
  // New connections are refused once it stops listening.
  bool refused = false;
  for (int i = 0; i < 500 && !refused; ++i) {
    int probe = ::socket(AF_INET, SOCK_STREAM, 0);
    refused = ::connect(probe, reinterpret_cast<sockaddr*>(&to), sizeof to) != 0;
    ::close(probe);
    if (!refused) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  EXPECT_TRUE(refused);
  const std::string rest = body.substr(5);
  ASSERT_EQ(::send(fd, rest.data(), rest.size(), MSG_NOSIGNAL), static_cast<ssize_t>(rest.size()));
  std::string answer;
  char buf[1024];
  for (ssize_t n; (n = ::recv(fd, buf, sizeof buf, 0)) > 0;) answer.append(buf, static_cast<std::size_t>(n));
  ::close(fd);
  EXPECT_THAT(answer, ::testing::StartsWith("HTTP/1.1 200"));
  EXPECT_THAT(answer, ::testing::EndsWith("success"));
  const int status = backend.Wait();
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  const std::string log = ReadText(dir / "log");
  EXPECT_THAT(log, HasSubstr("\"event\":\"stopping\""));
  EXPECT_THAT(log, HasSubstr("\"event\":\"stopped\""));
  std::error_code ec;
  std::filesystem::remove_all(dir, ec);
}

TEST(BackendServer, ServesHttpsWithTheGivenCertificate) {
  const auto dir = std::filesystem::temp_directory_path() / ("scramble-tls-" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  const std::string cert = (dir / "cert.pem").string(), key = (dir / "key.pem").string();
  const std::string make = "openssl req -x509 -newkey rsa:2048 -nodes -days 1 -subj /CN=localhost "
                           "-addext subjectAltName=DNS:localhost -keyout " + key + " -out " + cert +
                           " >/dev/null 2>&1";
  ASSERT_EQ(std::system(make.c_str()), 0);
  std::string error;
  auto store = BackendStore::Open(":memory:", error);
  BackendServer server(std::make_unique<BackendCore>(std::move(store), BackendSettings{}, nullptr));
  const int port = server.Bind("127.0.0.1", 0, error);
  ASSERT_GT(port, 0) << error;
  server.UseTls(ReadText(cert), ReadText(key));
  ASSERT_TRUE(server.Start(error)) << error;
  const std::string url = "https://localhost:" + std::to_string(port) + "/GetUser.php";
  auto added = CurlPost(url, Encode({{"username", "Ada"}, {"guid", "3f2504e0-4f89-41d3-9a0c-0305e82c3301"},
                                     {"action", "add-user"}}),
                        cert);
  EXPECT_EQ(added.error, "");
  EXPECT_EQ(added.status, 200);
  EXPECT_THAT(added.body, HasSubstr("success"));
  // Plain HTTP to the same port gets no answer that reads as one.
  auto plain = CurlPost("http://localhost:" + std::to_string(port) + "/GetUser.php",
                        Encode({{"username", "Ada"}, {"action", "get-details"}}));
  EXPECT_THAT(plain.body, Not(HasSubstr("success")));
  // Nor does a client that does not trust the certificate.
  auto untrusted = CurlPost(url, Encode({{"username", "Ada"}, {"action", "get-details"}}));
  EXPECT_NE(untrusted.error, "");
  server.Stop();
  std::error_code ec;
  std::filesystem::remove_all(dir, ec);
}

}  // namespace
}  // namespace scramble::backend::testing
