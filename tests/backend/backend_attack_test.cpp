// The HTTP layer under attack, through the real server over loopback: every attack is refused
// with the server's own count of bytes read under the limit, while a legitimate client from
// another address is answered all along.

#include "BackendFixture.h"
#include "backend/BackendServer.h"

#include <arpa/inet.h>
#include <gmock/gmock.h>
#include <httplib.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <thread>

namespace scramble::backend::testing {
namespace {

using ::testing::HasSubstr;
using ::testing::StartsWith;

/// A raw TCP client from a chosen loopback address (127.0.0.0/8 is all this machine's).
class RawClient {
 public:
  RawClient(int port, const char* from = "127.0.0.2") {
    fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in local{};
    local.sin_family = AF_INET;
    inet_pton(AF_INET, from, &local.sin_addr);
    ::bind(fd_, reinterpret_cast<sockaddr*>(&local), sizeof local);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(static_cast<std::uint16_t>(port));
    inet_pton(AF_INET, "127.0.0.1", &to.sin_addr);
    connected_ = ::connect(fd_, reinterpret_cast<sockaddr*>(&to), sizeof to) == 0;
    timeval t{0, 200000};  // a send into a full window gives up and lets the caller look again
    setsockopt(fd_, SOL_SOCKET, SO_SNDTIMEO, &t, sizeof t);
  }
  ~RawClient() { ::close(fd_); }
  bool connected() const { return connected_; }
  /// False once the server no longer takes bytes (it closed, or stopped reading).
  bool Send(std::string_view data) {
    while (!data.empty()) {
      const ssize_t n = ::send(fd_, data.data(), data.size(), MSG_NOSIGNAL);
      if (n <= 0) return false;
      data.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
  }
  /// What the server sent until it closed, waiting at most `ms` for each piece; `closed`
  /// tells whether it did close.
  std::string Read(int ms, bool* closed = nullptr) {
    std::string out;
    if (closed) *closed = false;
    for (;;) {
      pollfd p{fd_, POLLIN, 0};
      if (::poll(&p, 1, ms) <= 0) return out;
      char buf[4096];
      const ssize_t n = ::recv(fd_, buf, sizeof buf, 0);
      if (n <= 0) {
        if (closed) *closed = true;
        return out;
      }
      out.append(buf, static_cast<std::size_t>(n));
    }
  }

 private:
  int fd_ = -1;
  bool connected_ = false;
};

class BackendUnderAttack : public ::testing::Test {
 protected:
  void Serve(BackendSettings s) {
    std::string error;
    auto store = BackendStore::Open(":memory:", error);
    ASSERT_TRUE(store) << error;
    server = std::make_unique<BackendServer>(std::make_unique<BackendCore>(std::move(store), s, nullptr), nullptr,
                                             &metrics, &log);
    port = server->Bind("127.0.0.1", 0, error);
    ASSERT_GT(port, 0) << error;
    ASSERT_TRUE(server->Start(error)) << error;
    httplib::Client c("127.0.0.1", port);
    auto r = c.Post("/GetUser.php", Encode({{"username", "Ada"}, {"guid", kGuid}, {"action", "add-user"}}),
                    "application/x-www-form-urlencoded");
    ASSERT_TRUE(r);
    ASSERT_THAT(r->body, StartsWith("success"));
  }

  /// A legitimate player from 127.0.0.1 on a kept-alive connection, looking a name up again
  /// and again until `stop`; counts the answers and the failures.
  void StartPlayer() {
    player = std::thread([this] {
      httplib::Client c("127.0.0.1", port);
      c.set_read_timeout(5, 0);
      c.set_keep_alive(true);
      while (!stopPlayer) {
        auto r = c.Post("/GetUser.php", Encode({{"username", "Ada"}, {"action", "get-details"}}),
                        "application/x-www-form-urlencoded");
        if (r && r->status == 200 && r->body.rfind("success-Ada-", 0) == 0) {
          ++answered;
        } else {
          ++failed;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
      }
    });
  }
  /// Stops the player once it has had an answer (or a failure), waiting for that boundedly: the
  /// attacks can all be refused before its first request is through.
  void StopPlayer() {
    for (int i = 0; i < 1000 && player.joinable() && answered + failed == 0; ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    stopPlayer = true;
    if (player.joinable()) player.join();
  }
  /// Waits (boundedly) until the server has closed every connection but `keep`.
  void WaitForClosedConnections(double keep) {
    auto& open = metrics.Gauges("backend_open_connections", "").Get();
    for (int i = 0; i < 500 && open.value() > keep; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  double Refusals(const std::string& reason) {
    return metrics.Counters("backend_refusals_total", "", {"reason"}).With({reason}).value();
  }
  void TearDown() override {
    StopPlayer();
    if (server) server->Stop();
  }

  static constexpr const char* kGuid = "3f2504e0-4f89-41d3-9a0c-0305e82c3301";
  ops::MetricRegistry metrics;
  ops::JsonLog log{stderr, 1000, 1000};
  std::unique_ptr<BackendServer> server;
  int port = 0;
  std::thread player;
  std::atomic<bool> stopPlayer{false};
  std::atomic<int> answered{0}, failed{0};
};

TEST_F(BackendUnderAttack, BodiesAndHeadersPastTheirLimitsAreRefusedBeforeTheyAreRead) {
  BackendSettings s;
  Serve(s);
  StartPlayer();
  const std::string chunk = std::string(65536, 'x');
  char size[16];
  std::snprintf(size, sizeof size, "%zx\r\n", chunk.size());
  struct Attack {
    const char* name;
    std::string head;         // sent once
    std::string repeat;       // then sent again and again, up to 100 MB
    const char* refusal;      // the reason the server counts
  } attacks[] = {
      {"chunked body", "POST /leaderboard/core.php HTTP/1.1\r\nHost: x\r\nTransfer-Encoding: chunked\r\n\r\n",
       std::string(size) + chunk + "\r\n", "body-too-large"},
      {"declared body", "POST /leaderboard/core.php HTTP/1.1\r\nHost: x\r\nContent-Length: 104857600\r\n\r\n", chunk,
       "body-too-large"},
      {"endless headers", "POST /GetUser.php HTTP/1.1\r\nHost: x\r\n", std::string(65536 / 16, 'h') + ": 0123456789\r\n",
       "headers-too-large"},
      {"header lines", "POST /GetUser.php HTTP/1.1\r\nHost: x\r\n", "A: b\r\n", "headers-too-large"},
  };
  // Two million header lines of six bytes each, and the bodies of 100 MB.
  for (const Attack& a : attacks) {
    SCOPED_TRACE(a.name);
    const double refusedBefore = Refusals(a.refusal);
    const std::uint64_t readBefore = server->bytesRead();
    RawClient attacker(port);
    ASSERT_TRUE(attacker.connected());
    ASSERT_TRUE(attacker.Send(a.head));
    std::size_t sent = a.head.size();
    const std::string burst = a.repeat.size() < 4096 ? [&] {
      std::string b;
      while (b.size() < 65536) b += a.repeat;
      return b;
    }() : a.repeat;
    bool closed = false;
    std::string answer;
    while (sent < (100u << 20) && !closed) {
      if (!attacker.Send(burst)) {
        answer += attacker.Read(200, &closed);
        continue;
      }
      sent += burst.size();
    }
    answer += attacker.Read(2000, &closed);
    EXPECT_TRUE(closed);
    EXPECT_LT(sent, 100u << 20);
    EXPECT_THAT(answer, ::testing::Not(HasSubstr("success")));
    WaitForClosedConnections(1);
    // What the server read of it, by the kernel's count of its socket: a connection's memory
    // at most, however much the attacker pushed.
    EXPECT_LT(server->bytesRead() - readBefore, 64u * 1024) << "sent " << sent;
    EXPECT_EQ(Refusals(a.refusal), refusedBefore + 1);
  }
  // A few more header lines than allowed, within the size: refused by count.
  RawClient many(port);
  std::string request = "POST /GetUser.php HTTP/1.1\r\nHost: x\r\n";
  for (int i = 0; i < 80; ++i) request += "A" + std::to_string(i) + ": b\r\n";
  request += "Content-Length: 0\r\n\r\n";
  ASSERT_TRUE(many.Send(request));
  EXPECT_THAT(many.Read(2000), StartsWith("HTTP/1.1 431"));
  EXPECT_EQ(Refusals("too-many-headers"), 1);

  // A body that fits its declared length is still answered.
  RawClient fine(port);
  const std::string body = Encode({{"username", "Ada"}, {"action", "get-details"}});
  ASSERT_TRUE(fine.Send("POST /GetUser.php HTTP/1.1\r\nHost: x\r\nContent-Length: " + std::to_string(body.size()) +
                        "\r\nConnection: close\r\n\r\n" + body));
  EXPECT_THAT(fine.Read(2000), HasSubstr("success-Ada-"));
  StopPlayer();
  EXPECT_GT(answered, 0);
  EXPECT_EQ(failed, 0);
}

TEST_F(BackendUnderAttack, SlowSendersAreCutAtTheDeadline) {
  BackendSettings s;
  s.requestSeconds = 1;
  Serve(s);
  StartPlayer();
  // A kept-alive connection that asks once and then idles: closed at the deadline, not refused.
  RawClient idle(port, "127.0.0.6");
  const std::string lookup = Encode({{"username", "Ada"}, {"action", "get-details"}});
  ASSERT_TRUE(idle.Send("POST /GetUser.php HTTP/1.1\r\nHost: x\r\nContent-Length: " +
                        std::to_string(lookup.size()) + "\r\n\r\n" + lookup));
  EXPECT_THAT(idle.Read(1000), HasSubstr("success-Ada-"));
  // 64 connections that each send one header line now and then, never finishing a request.
  std::vector<std::unique_ptr<RawClient>> slow;
  for (int i = 0; i < 64; ++i) {
    slow.push_back(std::make_unique<RawClient>(port));
    ASSERT_TRUE(slow.back()->connected());
    ASSERT_TRUE(slow.back()->Send("POST /GetUser.php HTTP/1.1\r\nHost: x\r\n"));
  }
  int cut = 0;
  for (int round = 0; round < 100 && cut < 64; ++round) {
    cut = 0;
    for (auto& c : slow) cut += c->Send("X-Slow: 1\r\n") ? 0 : 1;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  EXPECT_EQ(cut, 64);
  WaitForClosedConnections(1);
  EXPECT_EQ(Refusals("deadline"), 64);
  bool idleClosed = false;
  idle.Read(0, &idleClosed);
  EXPECT_TRUE(idleClosed);
  EXPECT_EQ(metrics.Counters("backend_idle_connections_closed_total", "").Get().value(), 1);
  const int answeredMeanwhile = answered;
  EXPECT_GT(answeredMeanwhile, 10);
  EXPECT_EQ(failed, 0);

  StopPlayer();
  EXPECT_EQ(failed, 0);
}

TEST_F(BackendUnderAttack, ConnectionsPastTheCapOfAnAddressAreClosedAtOnce) {
  BackendSettings s;
  s.connectionsPerAddress = 70;
  s.requestSeconds = 600;  // the crowd must not reach its deadline while it gathers
  Serve(s);
  StartPlayer();
  std::vector<std::unique_ptr<RawClient>> crowd;
  for (int i = 0; i < 75; ++i) crowd.push_back(std::make_unique<RawClient>(port, "127.0.0.3"));
  // The server takes the crowd in its own time (slowly under the sanitizers): wait, boundedly,
  // for its refusals rather than for a fixed moment.
  for (int i = 0; i < 1000 && Refusals("connections-per-address") < 5; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  EXPECT_EQ(Refusals("connections-per-address"), 5);
  int shut = 0;
  for (auto& c : crowd) {
    bool closed = false;
    c->Read(shut < 5 ? 50 : 0, &closed);
    shut += closed ? 1 : 0;
  }
  EXPECT_EQ(shut, 5);
  // Another address is not held to that address's count, and the player was served throughout.
  RawClient other(port, "127.0.0.7");
  const std::string lookup = Encode({{"username", "Ada"}, {"action", "get-details"}});
  ASSERT_TRUE(other.Send("POST /GetUser.php HTTP/1.1\r\nHost: x\r\nConnection: close\r\nContent-Length: " +
                         std::to_string(lookup.size()) + "\r\n\r\n" + lookup));
  EXPECT_THAT(other.Read(2000), HasSubstr("success-Ada-"));
  StopPlayer();
  EXPECT_EQ(failed, 0);
}

TEST_F(BackendUnderAttack, ForwardedAddressesCountOnlyFromANamedProxy) {
  BackendSettings s;
  s.lookupsPerAddress = {2, 0.001};
  s.trustedProxies = {"127.0.0.4"};
  Serve(s);
  auto lookup = [&](const char* from, const std::string& forwarded) {
    RawClient c(port, from);
    const std::string body = Encode({{"username", "Ada"}, {"action", "get-details"}});
    c.Send("POST /GetUser.php HTTP/1.1\r\nHost: x\r\n" +
           (forwarded.empty() ? std::string() : "X-Forwarded-For: " + forwarded + "\r\n") +
           "Content-Length: " + std::to_string(body.size()) + "\r\nConnection: close\r\n\r\n" + body);
    const std::string answer = c.Read(2000);
    return answer.substr(0, answer.find("\r\n"));
  };
  const std::string ok = "HTTP/1.1 200 OK", limited = "HTTP/1.1 429 Too Many Requests";
  // Through the proxy: each client by its own address, the last one the proxy appended.
  EXPECT_EQ(lookup("127.0.0.4", "203.0.113.1"), ok);
  EXPECT_EQ(lookup("127.0.0.4", "198.51.100.9, 203.0.113.1"), ok);
  EXPECT_EQ(lookup("127.0.0.4", "203.0.113.1"), limited);
  EXPECT_EQ(lookup("127.0.0.4", "203.0.113.2"), ok);
  // From anyone else the header changes nothing: a new address in it each time does not help.
  EXPECT_EQ(lookup("127.0.0.5", "192.0.2.1"), ok);
  EXPECT_EQ(lookup("127.0.0.5", "192.0.2.2"), ok);
  EXPECT_EQ(lookup("127.0.0.5", "192.0.2.3"), limited);
}

TEST_F(BackendUnderAttack, ASecondServerCannotTakeThePort) {
  Serve(BackendSettings{});
  std::string error;
  auto store = BackendStore::Open(":memory:", error);
  BackendServer second(std::make_unique<BackendCore>(std::move(store), BackendSettings{}, nullptr));
  EXPECT_EQ(second.Bind("127.0.0.1", port, error), -1);
  EXPECT_THAT(error, HasSubstr("in use"));
  httplib::Client c("127.0.0.1", port);
  auto r = c.Post("/GetUser.php", Encode({{"username", "Ada"}, {"action", "get-details"}}),
                  "application/x-www-form-urlencoded");
  ASSERT_TRUE(r);
  EXPECT_THAT(r->body, StartsWith("success-Ada-"));
}

TEST_F(BackendUnderAttack, ADrainFinishesTheRequestInFlightAndTakesNoNewConnection) {
  Serve(BackendSettings{});
  std::atomic<bool> held{false}, release{false};
  // Holds the next lookup inside the server until released.
  server->onRequest = [&](const BackendRequest& r) {
    if (r.body.find("get-details") == std::string::npos) return;
    held = true;
    while (!release) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  };
  RawClient inFlight(port);
  const std::string body = Encode({{"username", "Ada"}, {"action", "get-details"}});
  ASSERT_TRUE(inFlight.Send("POST /GetUser.php HTTP/1.1\r\nHost: x\r\nContent-Length: " +
                            std::to_string(body.size()) + "\r\n\r\n" + body));
  while (!held) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  std::thread drain([&] { server->Drain(10); });
  std::string why;
  for (int i = 0; i < 500 && server->Ready(why); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(2));
  EXPECT_EQ(why, "draining");
  EXPECT_FALSE(RawClient(port).connected());
  release = true;
  const std::string answer = inFlight.Read(2000);
  drain.join();
  EXPECT_THAT(answer, StartsWith("HTTP/1.1 200"));
  EXPECT_THAT(answer, HasSubstr("success-Ada-"));
}

TEST_F(BackendUnderAttack, MetricsCountRequestsByActionAndAnswerAndRefusalsByReason) {
  BackendSettings s;
  s.lookupsPerAddress = {1, 0.001};
  Serve(s);
  httplib::Client c("127.0.0.1", port);
  const auto form = "application/x-www-form-urlencoded";
  c.Post("/GetUser.php", Encode({{"username", "Ada"}, {"action", "get-details"}}), form);
  c.Post("/GetUser.php", Encode({{"username", "Ada"}, {"action", "get-details"}}), form);
  c.Post("/GetUser.php", "action=%zz", form);
  const std::string text = metrics.Render();
  EXPECT_THAT(text, HasSubstr("backend_requests_total{action=\"get-details\",answer=\"success\"} 1\n"));
  EXPECT_THAT(text, HasSubstr("backend_requests_total{action=\"get-details\",answer=\"too-many\"} 1\n"));
  EXPECT_THAT(text, HasSubstr("backend_requests_total{action=\"add-user\",answer=\"success\"} 1\n"));
  EXPECT_THAT(text, HasSubstr("backend_requests_total{action=\"none\",answer=\"malformed\"} 1\n"));
  EXPECT_THAT(text, HasSubstr("backend_refusals_total{reason=\"rate-limit lookups\"} 1\n"));
  EXPECT_THAT(text, HasSubstr("backend_refusals_total{reason=\"malformed\"} 1\n"));
  EXPECT_THAT(text, HasSubstr("backend_request_duration_seconds_count{action=\"get-details\"} 2\n"));
  EXPECT_THAT(text, HasSubstr("# TYPE backend_database_errors_total counter\n"));
}

}  // namespace
}  // namespace scramble::backend::testing
