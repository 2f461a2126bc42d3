// A region as it runs: a Redis on loopback and three `scramble-server` nodes as processes of
// their own, players speaking the wire protocol from this process. Rooms, names and seats are
// the region's: a join reaches a room on whichever node it lives, a name is taken once, a room
// never overfills; a node that dies leaves the directory, one that drains finishes its matches
// and exits cleanly, and a Redis that restarts is joined again.

#include "RegionProcess.h"
#include "WirePeer.h"
#include "net/server/RedisDirectory.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>

namespace scramble::net::testing {
namespace {

namespace fs = std::filesystem;

/// GET http://127.0.0.1:port/path: the status code and the body (0 when nothing answered).
std::pair<int, std::string> HttpGet(int port, const std::string& path) {
  int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(static_cast<std::uint16_t>(port));
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  timeval tv{2, 0};
  setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
  if (connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
    close(fd);
    return {0, ""};
  }
  std::string request = "GET " + path + " HTTP/1.0\r\nHost: 127.0.0.1\r\n\r\n";
  (void)!write(fd, request.data(), request.size());
  std::string response;
  char buffer[4096];
  for (ssize_t n; (n = read(fd, buffer, sizeof buffer)) > 0;) response.append(buffer, static_cast<std::size_t>(n));
  close(fd);
  int status = 0;
  std::sscanf(response.c_str(), "HTTP/%*s %d", &status);
  auto body = response.find("\r\n\r\n");
  return {status, body == std::string::npos ? "" : response.substr(body + 4)};
}

class Region : public ::testing::Test {
 protected:
  struct Node {
    Process process;
    std::uint16_t port = 0;
    int admin = 0;
  };

  void SetUp() override {
    dir_ = fs::temp_directory_path() / ("scramble-region-" + std::to_string(getpid()) + "-" +
                                        ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    // A short lease, so that a dead node is reaped within a second or two.
    std::ofstream(dir_ / "settings.json")
        << R"({"roomService": {"directory": {"leaseSeconds": 1}, "server": {"redirectTokenLifetime": 5}}})";
    redis_.emplace(dir_ / "redis");
    ASSERT_TRUE(redis_->ready()) << "redis-server (from scripts/setup.sh) did not start: " << redis_->log();
    redisPort_ = redis_->port();
    for (int i = 0; i < 3; ++i) nodes_.push_back(StartNode(i));
  }
  void TearDown() override {
    if (HasFailure()) {
      for (Node& n : nodes_) std::fprintf(stderr, "--- node on port %u:\n%s", n.port, n.process.log().c_str());
    }
    nodes_.clear();
    redis_.reset();
    fs::remove_all(dir_);
  }

  Node StartNode(int index, const std::vector<std::string>& extra = {}) {
    Node n;
    std::vector<std::string> argv{SCRAMBLE_SERVER_BINARY, "--port", "0", "--workers", "1", "--redis",
                                  "127.0.0.1:" + std::to_string(redisPort_), "--admin-port", "0", "--admin-host",
                                  "127.0.0.1", "--stats-every", "0", "--settings", (dir_ / "settings.json").string()};
    argv.insert(argv.end(), extra.begin(), extra.end());
    n.process = Process(argv, dir_ / ("node" + std::to_string(index) + "-" + std::to_string(started_++) + ".log"));
    n.port = static_cast<std::uint16_t>(n.process.Await("on UDP port (\\d+)"));
    n.admin = n.process.Await("admin on TCP port (\\d+)");
    EXPECT_GT(n.port, 0) << n.process.log();
    return n;
  }

  /// Joins a random room from `node`, following a redirect to the room's node; true once in a
  /// room (its name in `room`), false on a refusal (its reason in `reason`).
  static bool JoinRandomFrom(Peer& p, std::uint16_t node, std::string* room = nullptr, Reason* reason = nullptr) {
    if (!Welcomed(p, node)) return false;
    p.Send(JoinRandom{});
    if (!Until({&p}, 5, [&] { return p.Last<Redirect>() || p.Last<JoinedRoom>() || p.Last<JoinRandomFailed>(); })) return false;
    if (const Redirect* r = p.Last<Redirect>()) {
      Redirect copy = *r;
      if (!Welcomed(p, static_cast<std::uint16_t>(copy.port), copy.token)) return false;
      p.Send(JoinRandom{});
      if (!Until({&p}, 5, [&] { return p.Last<JoinedRoom>() || p.Last<JoinRandomFailed>(); })) return false;
    }
    if (const JoinRandomFailed* f = p.Last<JoinRandomFailed>()) {
      if (reason) *reason = f->reason;
      return false;
    }
    if (room) *room = p.Last<JoinedRoom>()->name;
    return true;
  }

  /// Creates a room at `node`; its answer (RoomCreated, or the failure's reason).
  static Reason CreateAt(Peer& p, std::uint16_t node, const std::string& name, std::uint32_t maxPlayers = 30) {
    if (!Welcomed(p, node)) return Reason::ConnectFailed;
    p.Send(CreateRoom{name, true, true, maxPlayers, {}});
    if (!Until({&p}, 5, [&] { return p.Last<JoinedRoom>() || p.Last<CreateRoomFailed>(); })) return Reason::Timeout;
    return p.Last<CreateRoomFailed>() ? p.Last<CreateRoomFailed>()->reason : Reason::None;
  }

  /// The region's room list as seen from `node`.
  static std::vector<ListedRoom> ListFrom(std::uint16_t node) {
    Peer lister("lister");
    if (!Welcomed(lister, node)) return {};
    lister.Send(ListRooms{});
    if (!Until({&lister}, 5, [&] { return lister.Last<RoomList>() != nullptr; })) return {};
    return lister.Last<RoomList>()->rooms;
  }

  fs::path dir_;
  int redisPort_ = 0;
  int started_ = 0;
  std::optional<OwnRedis> redis_;
  std::vector<Node> nodes_;
};

TEST_F(Region, RandomJoinsFromEveryNodeMeetInOneRoomWhereverItLives) {
  Peer creator("creator");
  ASSERT_EQ(CreateAt(creator, nodes_[1].port, "meet"), Reason::None);
  // Players reach any node; each lands in the one room, on node 1.
  std::vector<std::unique_ptr<Peer>> players;
  for (int i = 0; i < 9; ++i) {
    players.push_back(std::make_unique<Peer>("p" + std::to_string(i)));
    std::string room;
    ASSERT_TRUE(JoinRandomFrom(*players.back(), nodes_[i % 3].port, &room)) << "player " << i;
    EXPECT_EQ(room, "meet");
    EXPECT_EQ(players.back()->port, nodes_[1].port) << "in the room's node";
  }
  ASSERT_TRUE(Until({&creator}, 5, [&] {
    return std::count_if(creator.received.begin(), creator.received.end(),
                         [](auto& m) { return std::holds_alternative<PlayerEntered>(m); }) == 9;
  }));
  std::vector<ListedRoom> listed = ListFrom(nodes_[2].port);
  ASSERT_EQ(listed.size(), 1u);
  EXPECT_EQ(listed[0].name, "meet");
  EXPECT_EQ(listed[0].players, 10u);
}

#ifdef SCRAMBLE_BINARY
/// Players in rooms on a node, as its /metrics says (-1 when it does not answer).
int PlayersOn(int admin) {
  auto [status, text] = HttpGet(admin, "/metrics");
  std::smatch m;
  static const std::regex re("scramble_players\\{state=\"active\"\\} ([0-9.]+)");
  if (status != 200 || !std::regex_search(text, m, re)) return -1;
  return static_cast<int>(std::stod(m[1]));
}

/// `scramble bot`: `count` bot players in a process of their own, looking for matches on `servers`.
Process Bots(const fs::path& log, int count, const std::vector<std::uint16_t>& servers, const std::string& prefix) {
  std::string list;
  for (std::uint16_t port : servers) list += (list.empty() ? "" : ",") + std::string("127.0.0.1:") + std::to_string(port);
  return Process({SCRAMBLE_BINARY, "bot", "--server", list, "--count", std::to_string(count), "--prefix", prefix}, log);
}

TEST_F(Region, BotProcessesReachingDifferentNodesMeetInOneRoom) {
  Process a = Bots(dir_ / "bots-a.log", 3, {nodes_[0].port}, "Alf");
  Process b = Bots(dir_ / "bots-b.log", 3, {nodes_[1].port, nodes_[2].port}, "Bea");
  // Each process holds three players: a node with more in its rooms seats both processes'.
  // Bots wait in the lobby for players as people do, so a crowded machine takes its time.
  const bool met = WaitFor(180, [&] {
    return std::any_of(nodes_.begin(), nodes_.end(), [](Node& n) { return PlayersOn(n.admin) >= 4; });
  });
  EXPECT_TRUE(met) << "bots A:\n" << a.log() << "\nbots B:\n" << b.log();
  EXPECT_TRUE(a.running() && b.running());
}

TEST_F(Region, BotsWhoseNodeIsKilledFindANewMatchOnAnotherNode) {
  Process bots = Bots(dir_ / "bots.log", 4, {nodes_[0].port, nodes_[1].port, nodes_[2].port}, "Kit");
  // All four in one match (a bounded wait that a crowded machine may need much of).
  std::size_t home = 0;
  ASSERT_TRUE(WaitFor(180, [&] {
    for (std::size_t i = 0; i < nodes_.size(); ++i) {
      if (PlayersOn(nodes_[i].admin) == 4) home = i;
    }
    return PlayersOn(nodes_[home].admin) == 4;
  })) << bots.log();
  nodes_[home].process.Signal(SIGKILL);
  // They lose the match, give up taking their places back there, and meet again elsewhere.
  int seated = 0;
  const bool again = WaitFor(120, [&] {
    seated = 0;
    for (std::size_t i = 0; i < nodes_.size(); ++i) {
      if (i != home) seated += std::max(PlayersOn(nodes_[i].admin), 0);
    }
    return seated == 4;
  });
  EXPECT_TRUE(again) << seated << " of 4 in rooms on the other nodes; bots:\n" << bots.log();
  EXPECT_TRUE(bots.running());
}
#endif

TEST_F(Region, AHundredPlayersRacingForOneRoomGetExactlyItsThirtySeats) {
  Peer creator("creator");
  ASSERT_EQ(CreateAt(creator, nodes_[0].port, "race", 30), Reason::None);
  std::vector<std::unique_ptr<Peer>> racers;
  std::vector<Peer*> all;
  for (int i = 0; i < 100; ++i) {
    racers.push_back(std::make_unique<Peer>("r" + std::to_string(i)));
    all.push_back(racers.back().get());
    racers.back()->Connect(nodes_[i % 3].port);
  }
  ASSERT_TRUE(Until(all, 10, [&] { return std::all_of(all.begin(), all.end(), [](Peer* p) { return p->connected; }); }));
  for (Peer* p : all) p->Hello();
  ASSERT_TRUE(Until(all, 10, [&] { return std::all_of(all.begin(), all.end(), [](Peer* p) { return p->Last<Welcome>(); }); }));
  // All at once.
  for (Peer* p : all) p->Send(JoinRandom{});
  auto answered = [](Peer* p) { return p->Last<Redirect>() || p->Last<JoinedRoom>() || p->Last<JoinRandomFailed>(); };
  ASSERT_TRUE(Until(all, 15, [&] { return std::all_of(all.begin(), all.end(), answered); }));
  std::vector<std::pair<Peer*, Redirect>> moving;
  for (Peer* p : all) {
    if (const Redirect* r = p->Last<Redirect>()) moving.emplace_back(p, *r);
  }
  for (auto& [p, r] : moving) {
    p->Connect(static_cast<std::uint16_t>(r.port));
  }
  std::vector<Peer*> movers;
  for (auto& [p, r] : moving) movers.push_back(p);
  ASSERT_TRUE(Until(movers, 10, [&] { return std::all_of(movers.begin(), movers.end(), [](Peer* p) { return p->connected; }); }));
  for (auto& [p, r] : moving) {
    p->Hello(r.token);
    p->Send(JoinRandom{});
  }
  ASSERT_TRUE(Until(all, 15, [&] {
    return std::all_of(all.begin(), all.end(), [](Peer* p) { return p->Last<JoinedRoom>() || p->Last<JoinRandomFailed>(); });
  }));
  int seated = 0;
  for (Peer* p : all) {
    if (p->Last<JoinedRoom>()) {
      ++seated;
      EXPECT_EQ(p->Last<JoinedRoom>()->name, "race");
    } else {
      EXPECT_EQ(p->Last<JoinRandomFailed>()->reason, Reason::NoMatchingRoom);
    }
  }
  EXPECT_EQ(seated, 29) << "the creator holds the thirtieth seat";
  std::vector<ListedRoom> listed = ListFrom(nodes_[2].port);
  ASSERT_EQ(listed.size(), 1u);
  EXPECT_EQ(listed[0].players, 30u);
}

TEST_F(Region, TwoCreatesOfOneNameOnTwoNodesMakeOneRoom) {
  for (int round = 0; round < 5; ++round) {
    const std::string name = "same-" + std::to_string(round);
    Peer a("a"), b("b");
    ASSERT_TRUE(Welcomed(a, nodes_[0].port));
    ASSERT_TRUE(Welcomed(b, nodes_[1].port));
    a.Send(CreateRoom{name, true, true, 4, {}});
    b.Send(CreateRoom{name, true, true, 4, {}});
    ASSERT_TRUE(Until({&a, &b}, 5, [&] {
      return (a.Last<JoinedRoom>() || a.Last<CreateRoomFailed>()) && (b.Last<JoinedRoom>() || b.Last<CreateRoomFailed>());
    }));
    EXPECT_EQ((a.Last<RoomCreated>() ? 1 : 0) + (b.Last<RoomCreated>() ? 1 : 0), 1);
    const CreateRoomFailed* failed = a.Last<CreateRoomFailed>() ? a.Last<CreateRoomFailed>() : b.Last<CreateRoomFailed>();
    ASSERT_NE(failed, nullptr);
    EXPECT_EQ(failed->reason, Reason::RoomNameTaken);
  }
}

TEST_F(Region, AKilledNodesRoomsLeaveTheDirectoryAndItsPlayersFindAMatchOnAnotherNode) {
  Peer doomed("doomed"), survivor("survivor");
  ASSERT_EQ(CreateAt(doomed, nodes_[2].port, "doomed-room"), Reason::None);
  ASSERT_EQ(CreateAt(survivor, nodes_[0].port, "alive-room"), Reason::None);
  ASSERT_EQ(ListFrom(nodes_[1].port).size(), 2u);
  nodes_[2].process.Signal(SIGKILL);
  // Its lease runs out and another node reaps it.
  ASSERT_TRUE(WaitFor(10, [&] {
    auto rooms = ListFrom(nodes_[1].port);
    return rooms.size() == 1 && rooms[0].name == "alive-room";
  }));
  // Its player comes back through another node and finds a match.
  Peer back("doomed");
  std::string room;
  ASSERT_TRUE(JoinRandomFrom(back, nodes_[1].port, &room));
  EXPECT_EQ(room, "alive-room");
  EXPECT_EQ(back.port, nodes_[0].port);
  // Once reaped, its name is free for a new room.
  Peer again("again");
  EXPECT_TRUE(WaitFor(10, [&] { return CreateAt(again, nodes_[1].port, "doomed-room") == Reason::None; }));
}

TEST_F(Region, ADrainingNodeTakesNoNewRoomsOrJoinsLetsItsMatchEndAndExitsCleanly) {
  Peer player("player"), other("other");
  ASSERT_EQ(CreateAt(player, nodes_[1].port, "last-match"), Reason::None);
  ASSERT_EQ(HttpGet(nodes_[1].admin, "/readyz").first, 200);
  nodes_[1].process.Signal(SIGTERM);
  ASSERT_TRUE(WaitFor(5, [&] { return HttpGet(nodes_[1].admin, "/readyz").first == 503; }));
  EXPECT_NE(HttpGet(nodes_[1].admin, "/readyz").second.find("draining"), std::string::npos);
  // No new room there, and no join sent to its room from elsewhere.
  EXPECT_EQ(CreateAt(other, nodes_[1].port, "new-there"), Reason::ServerFull);
  EXPECT_NE(other.Last<CreateRoomFailed>()->text.find("draining"), std::string::npos);
  Peer joiner("joiner");
  Reason reason = Reason::None;
  EXPECT_FALSE(JoinRandomFrom(joiner, nodes_[0].port, nullptr, &reason));
  EXPECT_EQ(reason, Reason::NoMatchingRoom);
  // The match goes on until its players leave; then the node exits on its own, with 0.
  EXPECT_TRUE(nodes_[1].process.running());
  player.Send(LeaveRoom{});
  EXPECT_EQ(nodes_[1].process.WaitExit(10), 0) << nodes_[1].process.log();
  // The other nodes still make rooms.
  Peer later("later");
  EXPECT_EQ(CreateAt(later, nodes_[0].port, "after-drain"), Reason::None);
}

TEST_F(Region, ANodeCutOffPastItsLeaseLetsItsMatchRunOutsideTheDirectoryAndRegistersAnew) {
  Peer player("player"), mate("mate");
  ASSERT_EQ(CreateAt(player, nodes_[2].port, "cut-off"), Reason::None);
  ASSERT_TRUE(JoinRandomFrom(mate, nodes_[0].port));
  // Frozen past its lease: the others reap it.
  nodes_[2].process.Signal(SIGSTOP);
  ASSERT_TRUE(WaitFor(10, [&] { return ListFrom(nodes_[1].port).empty(); }));
  Peer taker("taker");
  ASSERT_TRUE(WaitFor(10, [&] { return CreateAt(taker, nodes_[1].port, "cut-off") == Reason::None; }))
      << "the name is free once the node is reaped";
  nodes_[2].process.Signal(SIGCONT);
  // It registers as a new node and takes players again; its old room plays on, unlisted.
  Peer fresh("fresh");
  ASSERT_TRUE(WaitFor(10, [&] { return CreateAt(fresh, nodes_[2].port, "new-on-2") == Reason::None; }));
  EXPECT_NE(nodes_[2].process.log().find("lease lost"), std::string::npos);
  player.Send(SetPlayerProperties{player.Last<JoinedRoom>()->localActor, {}});
  EXPECT_TRUE(Until({&player, &mate}, 5, [&] { return mate.Last<PlayerPropertiesChanged>() != nullptr; }));
  std::vector<std::string> names;
  for (const ListedRoom& r : ListFrom(nodes_[0].port)) names.push_back(r.name);
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"cut-off", "new-on-2"}));
  // The listed "cut-off" is the taker's: a random join lands with it, not in the old match.
  Peer joiner("joiner");
  ASSERT_TRUE(Welcomed(joiner, nodes_[0].port));
  joiner.Send(JoinRoom{"cut-off"});
  ASSERT_TRUE(Until({&joiner}, 5, [&] { return joiner.Last<Redirect>() || joiner.Last<JoinedRoom>() || joiner.Last<JoinRoomFailed>(); }));
  ASSERT_NE(joiner.Last<Redirect>(), nullptr);
  EXPECT_EQ(joiner.Last<Redirect>()->port, nodes_[1].port);
}

TEST_F(Region, WhileRedisIsAwayRoomsRunOnAndCreatesAreRefusedAfterItsRestartNodesRegisterAgain) {
  Peer player("player"), mate("mate"), late("late");
  ASSERT_EQ(CreateAt(player, nodes_[0].port, "through-it"), Reason::None);
  ASSERT_TRUE(JoinRandomFrom(mate, nodes_[2].port));
  redis_->Kill();
  ASSERT_TRUE(WaitFor(5, [&] { return HttpGet(nodes_[0].admin, "/readyz").first == 503; }));
  Peer refused("refused");
  EXPECT_EQ(CreateAt(refused, nodes_[1].port, "while-away"), Reason::ServerFull);
  EXPECT_NE(refused.Last<CreateRoomFailed>()->text.find("cannot be reached"), std::string::npos);
  // The running room relays on.
  player.Send(SetPlayerProperties{player.Last<JoinedRoom>()->localActor, {}});
  EXPECT_TRUE(Until({&player, &mate}, 5, [&] { return mate.Last<PlayerPropertiesChanged>() != nullptr; }));
  // Redis is back (empty): every node registers anew and the region takes players again.
  ASSERT_TRUE(redis_->Start()) << redis_->log();
  ASSERT_TRUE(WaitFor(10, [&] {
    return std::all_of(nodes_.begin(), nodes_.end(), [](Node& n) { return HttpGet(n.admin, "/readyz").first == 200; });
  }));
  Peer fresh("fresh");
  ASSERT_TRUE(WaitFor(10, [&] { return CreateAt(fresh, nodes_[1].port, "after-restart") == Reason::None; }));
  std::string room;
  ASSERT_TRUE(JoinRandomFrom(late, nodes_[2].port, &room));
  EXPECT_EQ(room, "after-restart") << "the old room left the directory with Redis's data";
  EXPECT_FALSE(player.closed);
}

TEST_F(Region, ANodeKeepsItsLeaseWhileALongQueueOfChangesGoesOut) {
  RedisSettings settings;
  settings.port = static_cast<std::uint16_t>(redisPort_);
  settings.leaseLifetime = 1;
  settings.leaseRenew = 0.3;
  RoomDirectory::Limits limits;
  RedisDirectory node(1, limits, settings, [](const std::string&, const std::string&) {});
  node.SetAddress(0, WorkerAddress{"", 1});
  std::string error;
  ASSERT_TRUE(node.Start(error)) << error;
  const std::uint64_t id = node.node();
  // Far more changes than go out within one lease, one script each.
  for (int i = 0; i < 150000; ++i) node.SeatFreed("nowhere", 1);
  ASSERT_TRUE(WaitFor(60, [&] { return node.counters().queued == 0; }));
  EXPECT_EQ(node.counters().leasesLost, 0u);
  EXPECT_EQ(node.node(), id);
}

TEST_F(Region, MetricsParseAsPrometheusTextAndCountTheTraffic) {
  // A sample's value; `absent` for one not there (yet), or a failure when that is not given.
  auto metric = [&](int admin, const std::string& sample, std::optional<double> absent = std::nullopt) {
    // The node's text, parsed by the Prometheus client's own parser.
    fs::path text = dir_ / "metrics.txt";
    std::ofstream(text) << HttpGet(admin, "/metrics").second;
    std::string command = "/usr/bin/python3 -c 'import sys\nfrom prometheus_client.parser import text_string_to_metric_families as f\n"
                          "for fam in f(open(sys.argv[1]).read()):\n  for s in fam.samples:\n"
                          "    print(s.name + \"\" + \"\".join(\"|%s=%s\" % kv for kv in sorted(s.labels.items())), s.value)' " +
                          text.string() + " 2>&1";
    FILE* pipe = popen(command.c_str(), "r");
    std::string out;
    char buffer[4096];
    while (std::size_t n = fread(buffer, 1, sizeof buffer, pipe)) out.append(buffer, n);
    EXPECT_EQ(pclose(pipe), 0) << out;
    std::istringstream lines(out);
    for (std::string line; std::getline(lines, line);) {
      if (line.rfind(sample + " ", 0) == 0) return std::stod(line.substr(sample.size() + 1));
    }
    if (absent) return *absent;
    ADD_FAILURE() << "no sample " << sample << " in:\n" << out;
    return -1.0;
  };
  const int admin = nodes_[0].admin;
  const double bytesBefore = metric(admin, "scramble_bytes_total|direction=in");
  const double opsBefore = metric(admin, "scramble_directory_operations_total|outcome=ok");
  const double redirectsBefore = metric(nodes_[1].admin, "scramble_redirects_total");
  const double datagramsBefore = metric(admin, "scramble_datagrams_total|direction=out");
  Peer a("a"), b("b");
  ASSERT_EQ(CreateAt(a, nodes_[0].port, "counted"), Reason::None);
  ASSERT_TRUE(JoinRandomFrom(b, nodes_[1].port));
  // Rooms by phase and the players in them.
  ASSERT_TRUE(WaitFor(20, [&] { return metric(admin, "scramble_rooms|phase=lobby") == 1; }));
  EXPECT_EQ(metric(admin, "scramble_rooms|phase=in_match"), 0);
  EXPECT_TRUE(WaitFor(20, [&] { return metric(admin, "scramble_players|state=active") == 2; }));
  EXPECT_EQ(metric(admin, "scramble_connections"), 2);
  a.Send(SetRoomFlags{SetRoomFlags::kOpen | SetRoomFlags::kVisible, false, false});
  EXPECT_TRUE(WaitFor(20, [&] {
    return metric(admin, "scramble_rooms|phase=in_match") == 1 && metric(admin, "scramble_rooms|phase=lobby") == 0;
  })) << "the master closed the room: its match started";
  // A refusal, by its reason.
  Peer rival("rival");
  ASSERT_EQ(CreateAt(rival, nodes_[0].port, "counted"), Reason::RoomNameTaken);
  EXPECT_TRUE(WaitFor(20, [&] { return metric(admin, "scramble_refusal_reasons_total|code=1008|reason=room name taken", 0.0) == 1; }));
  EXPECT_GT(metric(admin, "scramble_bytes_total|direction=in"), bytesBefore);
  EXPECT_GT(metric(admin, "scramble_datagrams_total|direction=out"), datagramsBefore);
  EXPECT_GT(metric(admin, "scramble_directory_operations_total|outcome=ok"), opsBefore);
  EXPECT_GT(metric(admin, "scramble_directory_latency_seconds_count"), 0);
  EXPECT_EQ(metric(nodes_[1].admin, "scramble_redirects_total"), redirectsBefore + 1);
  EXPECT_EQ(metric(admin, "scramble_draining"), 0);
  EXPECT_EQ(metric(admin, "scramble_datagrams_dropped_total"), 0) << "a socket on loopback sends all it is given";
  EXPECT_EQ(HttpGet(admin, "/healthz").first, 200);
}

}  // namespace
}  // namespace scramble::net::testing

namespace scramble::net::testing {
namespace {

/// A player's place in a room and what it needs to take it back.
struct Place {
  std::string room;
  std::int32_t actor = 0;
  std::string token;
};

/// The player's link goes without a leave (the server holds it), and it says Hello at `node`
/// to take `place` back.
void ResumeAt(Peer& p, std::uint16_t node, const Place& place) {
  if (p.connection) p.connection->Abandon();
  p.Connect(node);
  ASSERT_TRUE(Until({&p}, 5, [&] { return p.connected; }));
  net::Hello hello{kProtocolVersion, "1", p.user, "nick-" + p.user, {}};
  hello.resumeToken = place.token;
  hello.resumeRoom = place.room;
  hello.resumeActor = place.actor;
  p.Send(hello);
}

TEST_F(Region, APlayerWhoseReconnectReachesAnotherNodeIsSentToItsRoomsNodeAndTakesItsPlaceBack) {
  // Players held for two seconds, so that a drop comes within the test.
  std::ofstream(dir_ / "settings.json") << R"({"roomService": {"directory": {"leaseSeconds": 1},
      "server": {"redirectTokenLifetime": 5, "inactiveAfter": 1, "dropAfter": 2}}})";
  nodes_.clear();
  for (int i = 0; i < 2; ++i) nodes_.push_back(StartNode(i));
  Peer player("player"), mate("mate");
  ASSERT_EQ(CreateAt(player, nodes_[0].port, "held"), Reason::None);
  ASSERT_TRUE(JoinRandomFrom(mate, nodes_[1].port));
  ASSERT_EQ(mate.port, nodes_[0].port);
  // The players in the room speak up now and then, as clients do: silence would drop them.
  auto lastWord = std::chrono::steady_clock::now();
  auto Until = [&](std::vector<Peer*> peers, double seconds, const std::function<bool()>& done) {
    return testing::Until(peers, seconds, [&] {
      if (std::chrono::steady_clock::now() - lastWord > std::chrono::milliseconds(300)) {
        lastWord = std::chrono::steady_clock::now();
        for (Peer* p : {&player, &mate}) {
          if (p->connection && p->Last<Welcome>() && !p->closed) p->Send(KeepAlive{0});
        }
      }
      return done();
    });
  };
  Place place{"held", player.Last<JoinedRoom>()->localActor, player.Last<Welcome>()->resumeToken};
  ASSERT_FALSE(place.token.empty());

  // Its reconnect reaches node 1, which sends it on to node 0, where the player is.
  ResumeAt(player, nodes_[1].port, place);
  ASSERT_TRUE(Until({&player, &mate}, 5, [&] { return player.closed; }));
  ASSERT_NE(player.Last<Redirect>(), nullptr);
  EXPECT_EQ(player.Last<Redirect>()->op, 0);
  EXPECT_EQ(player.Last<Redirect>()->port, nodes_[0].port);
  EXPECT_EQ(player.Last<Welcome>(), nullptr) << "sent on before any Welcome";
  ResumeAt(player, static_cast<std::uint16_t>(player.Last<Redirect>()->port), place);
  ASSERT_TRUE(Until({&player, &mate}, 5, [&] { return player.Last<Welcome>() != nullptr; }));
  ASSERT_TRUE(player.Last<Welcome>()->resumed);
  const Place resumed{"held", place.actor, player.Last<Welcome>()->resumeToken};
  mate.Send(SetRoomProperties{{Table{{"after", Value(1)}}, {}}});
  ASSERT_TRUE(Until({&player, &mate}, 5, [&] { return player.Last<RoomPropertiesChanged>() != nullptr; }));
  EXPECT_EQ(mate.Count<PlayerLeft>(), 0u);
  ASSERT_NE(mate.Last<PlayerInactive>(), nullptr);
  EXPECT_FALSE(mate.Last<PlayerInactive>()->inactive) << "the mark went with the resume";

  // Refused wherever they arrive: a used, forged, another user's, another room's or player's token.
  // A token used or dropped a moment ago may still be sent on once (the room's node tells the
  // region a little later); the room's node refuses it.
  auto refusedFrom = [&](Peer& p, int node, const Place& tried, bool mayBeSentOn) {
    ResumeAt(p, nodes_[node].port, tried);
    ASSERT_TRUE(Until({&p, &mate, &player}, 5, [&] { return p.Last<Refusal>() || p.closed; }));
    if (mayBeSentOn && p.Last<Redirect>()) {
      ASSERT_EQ(p.Last<Redirect>()->port, nodes_[0].port);
      ResumeAt(p, nodes_[0].port, tried);
      ASSERT_TRUE(Until({&p, &mate, &player}, 5, [&] { return p.Last<Refusal>() || p.closed; }));
    }
    EXPECT_EQ(p.Last<Redirect>(), nullptr);
    ASSERT_NE(p.Last<Welcome>(), nullptr);
    EXPECT_FALSE(p.Last<Welcome>()->resumed);
    ASSERT_NE(p.Last<Refusal>(), nullptr);
    EXPECT_EQ(p.Last<Refusal>()->reason, Reason::BadResumeToken);
    EXPECT_FALSE(p.closed) << "it goes on as a fresh connection";
  };
  struct Case {
    const char* what;
    std::string user;
    Place place;
  };
  const std::vector<Case> refused{
      {"used", "player", place},
      {"forged", "player", Place{"held", place.actor, std::string(32, 'a')}},
      {"another user's", "mate", resumed},
      {"another room's", "player", Place{"elsewhere", place.actor, resumed.token}},
      {"another player's", "player", Place{"held", place.actor + 1, resumed.token}},
  };
  for (const Case& c : refused) {
    for (int node = 1; node >= 0; --node) {
      SCOPED_TRACE(std::string(c.what) + " at node " + std::to_string(node));
      Peer thief(c.user);
      refusedFrom(thief, node, c.place, c.place.token == place.token);
    }
  }
  // The owner still has its place: its token was not spent by the refused ones.
  Until({&player, &mate}, 0.2, [] { return false; });
  EXPECT_FALSE(player.closed);
  EXPECT_EQ(mate.Count<PlayerLeft>(), 0u);

  // After the drop, the token takes nobody back, here or there.
  player.connection->Abandon();
  player.connection.reset();
  ASSERT_TRUE(Until({&mate}, 10, [&] { return mate.Count<PlayerLeft>() == 1; }));
  for (int node = 1; node >= 0; --node) {
    SCOPED_TRACE("after the drop at node " + std::to_string(node));
    Peer late("player");
    refusedFrom(late, node, resumed, true);
  }
}

}  // namespace
}  // namespace scramble::net::testing
