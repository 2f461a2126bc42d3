// The room service over ENet on loopback: the transport's channels in one process, then a
// server and two game peers in three separate processes.

#include "PeerHarness.h"
#include "net/server/EnetTransport.h"

#include <gmock/gmock.h>

#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <thread>

namespace scramble::net::testing {
namespace {

using Clock = std::chrono::steady_clock;

double Since(Clock::time_point t0) { return std::chrono::duration<double>(Clock::now() - t0).count(); }

/// Echoes every message back on its channel and closes a connection that sends "bye".
class Echo : public ServerHandler {
 public:
  explicit Echo(ServerLink& link) : link_(link) {}
  void OnConnected(ConnectionId, double) override { ++connected; }
  void OnReceived(ConnectionId id, Channel channel, ByteSpan bytes, double) override {
    if (std::string(bytes.begin(), bytes.end()) == "bye") {
      link_.Disconnect(id, Reason::ServerShutdown);
      return;
    }
    link_.Send(id, channel, bytes);
  }
  void OnDisconnected(ConnectionId, double) override { ++disconnected; }
  void Tick(double) override {}
  int connected = 0, disconnected = 0;

 private:
  ServerLink& link_;
};

ByteSpan Text(const std::string& s) { return ByteSpan(reinterpret_cast<const std::uint8_t*>(s.data()), s.size()); }

TEST(EnetTransport, ReliableMessagesComeBackInOrderAndAServerCloseCarriesItsReason) {
  EnetServerHost server(0, [](ServerLink& l) { return std::make_unique<Echo>(l); });
  ASSERT_TRUE(server.ok()) << server.error();
  EnetClientHost client(1);
  std::string error;
  auto conn = client.Connect(RegionAddress{"127.0.0.1", server.port()}, error);
  ASSERT_NE(conn, nullptr) << error;

  std::vector<TransportEvent> events;
  auto pump = [&](double seconds, const std::function<bool()>& done) {
    auto t0 = Clock::now();
    while (Since(t0) < seconds && !done()) {
      server.Service(1);
      conn->Poll(Since(t0), events);
      conn->Flush();
    }
    return done();
  };
  ASSERT_TRUE(pump(3, [&] { return !events.empty(); }));
  ASSERT_EQ(events[0].type, TransportEvent::Type::Connected);
  for (int i = 0; i < 200; ++i) conn->Send(Channel::Reliable, Text(std::to_string(i)));
  auto received = [&] {
    return std::count_if(events.begin(), events.end(),
                         [](auto& e) { return e.type == TransportEvent::Type::Received; });
  };
  ASSERT_TRUE(pump(3, [&] { return received() == 200; }));
  int expected = 0;
  for (auto& e : events) {
    if (e.type != TransportEvent::Type::Received) continue;
    EXPECT_EQ(std::string(e.data.begin(), e.data.end()), std::to_string(expected++));
    EXPECT_EQ(e.channel, Channel::Reliable);
  }
  conn->Send(Channel::Unreliable, Text("u"));
  ASSERT_TRUE(pump(3, [&] { return received() == 201; }));
  EXPECT_EQ(events.back().channel, Channel::Unreliable);

  conn->Send(Channel::Reliable, Text("bye"));
  ASSERT_TRUE(pump(3, [&] { return events.back().type == TransportEvent::Type::Disconnected; }));
  EXPECT_EQ(events.back().reason, Reason::ServerShutdown);
  EXPECT_EQ(static_cast<Echo&>(server.handler()).disconnected, 0) << "its own close is not reported back";
}

// The server's socket reads and sends in batches, and a client host for many connections
// too: every message of every connection still arrives once, in order, on its channel, and
// the server's datagrams of a round go out in fewer system calls than datagrams.
TEST(EnetTransport, ManyConnectionsThroughBatchedSocketsGetEveryMessageBackInOrder) {
  EnetServerHost server(0, [](ServerLink& l) { return std::make_unique<Echo>(l); });
  ASSERT_TRUE(server.ok()) << server.error();
  constexpr int kConnections = 40;
  constexpr int kMessages = 30;
  EnetClientHost clients(kConnections);
  std::vector<std::unique_ptr<ClientConnection>> conns;
  std::vector<std::vector<TransportEvent>> events(kConnections);
  for (int i = 0; i < kConnections; ++i) {
    std::string error;
    conns.push_back(clients.Connect(RegionAddress{"127.0.0.1", server.port()}, error));
    ASSERT_NE(conns.back(), nullptr) << error;
  }
  auto t0 = Clock::now();
  auto pump = [&](double seconds, const std::function<bool()>& done) {
    auto start = Clock::now();
    while (Since(start) < seconds && !done()) {
      server.Service(1);
      clients.Service();
      for (int i = 0; i < kConnections; ++i) conns[i]->Poll(Since(t0), events[i]);
      clients.Flush();
    }
    return done();
  };
  auto count = [&](TransportEvent::Type type) {
    return [&events, type] {
      for (auto& list : events) {
        if (std::count_if(list.begin(), list.end(), [&](auto& e) { return e.type == type; }) == 0) return false;
      }
      return true;
    };
  };
  ASSERT_TRUE(pump(5, count(TransportEvent::Type::Connected)));
  // Every connection sends its messages in the same rounds: reliable ones, and one unreliable
  // message at the end.
  for (int m = 0; m < kMessages; ++m) {
    for (int i = 0; i < kConnections; ++i) conns[i]->Send(Channel::Reliable, Text(std::to_string(i) + ":" + std::to_string(m)));
  }
  for (int i = 0; i < kConnections; ++i) conns[i]->Send(Channel::Unreliable, Text(std::to_string(i) + ":end"));
  EnetServerHost::Stats before = server.stats();
  auto received = [&](int i) {
    return std::count_if(events[i].begin(), events[i].end(), [](auto& e) { return e.type == TransportEvent::Type::Received; });
  };
  ASSERT_TRUE(pump(5, [&] {
    for (int i = 0; i < kConnections; ++i) {
      if (received(i) < kMessages + 1) return false;
    }
    return true;
  }));
  for (int i = 0; i < kConnections; ++i) {
    SCOPED_TRACE(i);
    std::vector<std::string> got;
    for (auto& e : events[i]) {
      if (e.type == TransportEvent::Type::Received && e.channel == Channel::Reliable) got.emplace_back(e.data.begin(), e.data.end());
    }
    ASSERT_EQ(got.size(), static_cast<std::size_t>(kMessages));
    for (int m = 0; m < kMessages; ++m) EXPECT_EQ(got[m], std::to_string(i) + ":" + std::to_string(m));
    auto last = std::find_if(events[i].rbegin(), events[i].rend(), [](auto& e) { return e.channel == Channel::Unreliable; });
    ASSERT_NE(last, events[i].rend());
    EXPECT_EQ(std::string(last->data.begin(), last->data.end()), std::to_string(i) + ":end");
  }
  EnetServerHost::Stats after = server.stats();
  std::uint64_t datagrams = after.udpDatagramsOut - before.udpDatagramsOut;
  EXPECT_GE(datagrams, static_cast<std::uint64_t>(kConnections)) << "every connection got its answers over the socket";
  EXPECT_LT(after.sendCalls - before.sendCalls, datagrams) << "the round's datagrams went out together";
  EXPECT_GT(after.udpDatagramsIn, before.udpDatagramsIn);
}

TEST(EnetTransport, ARegionMissingFromTheSettingsIsAnErrorAtOnce) {
  EnetConnector connector({{"us", RegionAddress{"127.0.0.1", 5055}}});
  std::string error;
  EXPECT_EQ(connector.Connect("eu", error), nullptr);
  EXPECT_THAT(error, ::testing::HasSubstr("\"eu\""));
}

// ---- three processes ---------------------------------------------------------------------------

/// Runs `body` in a child process; its return value is the child's exit code.
pid_t Spawn(const std::function<int()>& body) {
  std::fflush(nullptr);
  pid_t pid = fork();
  if (pid == 0) _exit(body());
  return pid;
}

/// The child's exit code, or -1 if it had to be killed after `seconds`.
int Wait(pid_t pid, double seconds) {
  auto t0 = Clock::now();
  int status = 0;
  while (Since(t0) < seconds) {
    if (waitpid(pid, &status, WNOHANG) == pid) return WIFEXITED(status) ? WEXITSTATUS(status) : -2;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  kill(pid, SIGKILL);
  waitpid(pid, &status, 0);
  return -1;
}

/// Kills and reaps a child still running when the test ends early (a failed assertion returns
/// from the test before it stops the child itself).
struct ChildGuard {
  pid_t pid = -1;
  ~ChildGuard() {
    if (pid <= 0) return;
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
  }
};

std::shared_ptr<Content> GameContent() {
  auto c = std::make_shared<Content>();
  c->AddScene("Game", [] {
    Object::Create("listener").AddComponent<Listener>();
    Object& round = Object::Create("round");
    round.AddComponent<NetView>().SetViewID(5);
    round.AddComponent<Receiver>();
  });
  c->AddTemplate("Avatar", Template("Avatar", [](Object& root) {
                   root.AddComponent<NetView>();
                   root.AddComponent<Receiver>();
                   root.AddComponent<Streamer>();
                 }));
  return c;
}

/// One game peer in real time: steps its world until `step` says it is done (returns an exit
/// code) or the time runs out.
int RunPeer(const std::string& name, std::uint16_t port, int resultFd,
            const std::function<int(World&, double)>& step) {
  WorldSettings s;
  s.name = name;
  s.content = GameContent();
  World world(std::move(s));
  world.Service<RoomClient>().SetConnector(
      std::make_shared<EnetConnector>(std::map<std::string, RegionAddress>{{"us", RegionAddress{"127.0.0.1", port}}}));
  world.LoadScene("Game");
  auto t0 = Clock::now();
  auto last = t0;
  while (Since(t0) < 20) {
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
    auto now = Clock::now();
    world.Step(std::chrono::duration<float>(now - last).count());
    last = now;
    World::Scope scope(world);
    int code = step(world, Since(t0));
    if (code >= 0) {
      std::string calls;
      for (auto& c : FindObjectOfType<Receiver>()->calls) calls += c + ";";
      calls += "\n";
      if (write(resultFd, calls.data(), calls.size()) < 0) return 90;
      return code;
    }
  }
  std::fprintf(stderr, "[%s] timed out; log:\n", name.c_str());
  for (auto& line : world.log().lines()) std::fprintf(stderr, "  %s\n", line.text.c_str());
  return 99;
}

std::vector<Receiver*> RemoteAvatars() {
  std::vector<Receiver*> out;
  for (Streamer* s : FindObjectsOfType<Streamer>()) {
    if (!s->GetComponent<NetView>()->isMine()) out.push_back(s->GetComponent<Receiver>());
  }
  return out;
}

std::string ReadLine(int fd, double seconds) {
  std::string out;
  auto t0 = Clock::now();
  char ch;
  while (Since(t0) < seconds) {
    pollfd p{fd, POLLIN, 0};
    if (poll(&p, 1, 50) > 0) {
      if (read(fd, &ch, 1) != 1) break;
      if (ch == '\n') return out;
      out += ch;
    }
  }
  return out;
}

struct TwoPeers {
  int codeA = -1, codeB = -1;
  std::string callsA, callsB;
};

/// Two game peers, each in a process of its own, play through a room on the server at `port`:
/// A creates the room, B joins it; each creates an avatar that streams a counter, sends one
/// AllViaServer call and checks that it sees the other's avatar and its stream. B then leaves
/// and A checks that B's avatar is gone.
TwoPeers PlayTwoPeers(std::uint16_t port) {
  int resultA[2], resultB[2];
  if (pipe(resultA) != 0 || pipe(resultB) != 0) return {};
  pid_t a = Spawn([&] {
    int phase = 0;
    Object* avatar = nullptr;
    return RunPeer("a", port, resultA[1], [&](World&, double) -> int {
      switch (phase) {
        case 0:
          if (Room::ConnectUsingSettings(Room::StoredSettings())) phase = 1;
          return -1;
        case 1:
          if (Room::IsConnectedAndReady() && Room::CreateRoom("e2e", RoomOptions{true, true, 2, {}})) phase = 2;
          return -1;
        case 2:
          if (Room::InRoom() && Room::PlayerCount() == 2) {
            avatar = Room::Instantiate("Avatar", Vector3{1, 0, 0}, Quaternion{1, 0, 0, 0});
            Room::Time();
            FindObjectOfType<Receiver>()->GetComponent<NetView>()->RPC("Finish", RpcTarget::AllViaServer, {Value(1)});
            phase = 3;
          }
          return -1;
        case 3: {
          avatar->GetComponent<Streamer>()->value += 1;
          auto remote = RemoteAvatars();
          bool streamed = remote.size() == 1 && remote[0]->GetComponent<Streamer>()->read.size() >= 5;
          if (streamed && FindObjectOfType<Receiver>()->calls.size() == 2) phase = 4;
          return -1;
        }
        case 4:
          // B leaves once it has seen the same; its avatar must go with it.
          if (!Room::IsInRoom(PlayerHandle{2})) return RemoteAvatars().empty() ? 0 : 3;
          return -1;
      }
      return 4;
    });
  });
  pid_t b = Spawn([&] {
    int phase = 0;
    double retryAt = 0;
    Object* avatar = nullptr;
    return RunPeer("b", port, resultB[1], [&](World&, double t) -> int {
      switch (phase) {
        case 0:
          if (Room::ConnectUsingSettings(Room::StoredSettings())) phase = 1;
          return -1;
        case 1:
          // The room may not exist yet: try again until it does.
          if (Room::IsConnectedAndReady() && !Room::InRoom() && t >= retryAt && Room::JoinRandomRoom()) retryAt = t + 0.2;
          if (Room::InRoom()) {
            Room::SetLocalPlayerProperties(Table{{"s", Value(3)}});
            avatar = Room::Instantiate("Avatar", Vector3{2, 0, 0}, Quaternion{1, 0, 0, 0});
            FindObjectOfType<Receiver>()->GetComponent<NetView>()->RPC("Finish", RpcTarget::AllViaServer, {Value(2)});
            phase = 2;
          }
          return -1;
        case 2: {
          avatar->GetComponent<Streamer>()->value += 1;
          auto remote = RemoteAvatars();
          bool streamed = remote.size() == 1 && remote[0]->GetComponent<Streamer>()->read.size() >= 5;
          if (streamed && FindObjectOfType<Receiver>()->calls.size() == 2) {
            phase = 3;
            retryAt = t + 0.5;  // let the last stream reach a
          }
          return -1;
        }
        case 3:
          if (t >= retryAt) {
            Room::LeaveRoom();
            phase = 4;
          }
          return -1;
        case 4:
          return Room::InRoom() ? -1 : 0;
      }
      return 4;
    });
  });

  TwoPeers out;
  out.callsA = ReadLine(resultA[0], 30);
  out.callsB = ReadLine(resultB[0], 30);
  out.codeA = Wait(a, 30);
  out.codeB = Wait(b, 30);
  for (int fd : {resultA[0], resultA[1], resultB[0], resultB[1]}) close(fd);
  return out;
}

void ExpectPlayedThrough(const TwoPeers& peers) {
  EXPECT_EQ(peers.codeA, 0);
  EXPECT_EQ(peers.codeB, 0);
  EXPECT_EQ(peers.callsA, peers.callsB) << "both peers see the AllViaServer calls in the server's order";
  EXPECT_THAT(peers.callsA, ::testing::AnyOf("Finish:1@1;Finish:2@2;", "Finish:2@2;Finish:1@1;"));
}

TEST(EnetEndToEnd, AServerAndTwoPeersInSeparateProcessesPlayThroughARoom) {
  int portPipe[2], stopPipe[2];
  ASSERT_EQ(pipe(portPipe), 0);
  ASSERT_EQ(pipe(stopPipe), 0);

  pid_t server = Spawn([&] {
    close(stopPipe[1]);
    ServerSettings settings;
    settings.log = [](std::string_view) {};
    EnetServerHost host(0, [&](ServerLink& l) { return std::make_unique<RoomServer>(settings, l); });
    if (!host.ok()) return 1;
    std::uint16_t port = host.port();
    if (write(portPipe[1], &port, sizeof port) != sizeof port) return 2;
    // Serve until the test closes its end of the stop pipe.
    for (;;) {
      host.Service(1);
      pollfd p{stopPipe[0], POLLIN, 0};
      if (poll(&p, 1, 0) > 0) return 0;
    }
  });
  close(stopPipe[0]);
  std::uint16_t port = 0;
  ASSERT_EQ(read(portPipe[0], &port, sizeof port), static_cast<ssize_t>(sizeof port));

  TwoPeers peers = PlayTwoPeers(port);
  close(stopPipe[1]);
  EXPECT_EQ(Wait(server, 10), 0);
  ExpectPlayedThrough(peers);
}

TEST(EnetEndToEnd, TheServerExecutableWithoutTheEngineServesPeersThroughARoomAndStopsOnRequest) {
  int logPipe[2];
  ASSERT_EQ(pipe(logPipe), 0);
  // Port 0: the server takes free ports itself (a port picked here could be taken, with the ones
  // after it that its other hosts use, by a parallel test before the server binds them).
  std::vector<const char*> argv{SCRAMBLE_SERVER_BINARY, "--port", "0", "--region", "us",
                                "--stats-every", "0", nullptr};
  pid_t server = Spawn([&] {
    prctl(PR_SET_PDEATHSIG, SIGKILL);  // never outlives a test process that died
    dup2(logPipe[1], 2);
    close(logPipe[0]);
    execv(argv[0], const_cast<char**>(argv.data()));
    return 127;
  });
  ChildGuard serverGuard{server};
  close(logPipe[1]);
  // It says where it listens once the port is bound.
  const std::string first = ReadLine(logPipe[0], 10);
  const std::string said = "on UDP port ";
  const std::size_t at = first.find(said);
  ASSERT_NE(at, std::string::npos) << first;
  const int port = std::atoi(first.c_str() + at + said.size());
  ASSERT_GT(port, 0) << first;

  TwoPeers peers = PlayTwoPeers(static_cast<std::uint16_t>(port));
  kill(server, SIGTERM);
  EXPECT_EQ(Wait(server, 10), 0);
  serverGuard.pid = -1;
  std::string log, line;
  while (!(line = ReadLine(logPipe[0], 2)).empty()) log += line + "\n";
  close(logPipe[0]);
  EXPECT_THAT(log, ::testing::HasSubstr(R"(created room \"e2e\")")) << "as a JSON log line";
  EXPECT_THAT(log, ::testing::EndsWith("scramble server: stopping\n"));
  ExpectPlayedThrough(peers);
}

}  // namespace
}  // namespace scramble::net::testing
