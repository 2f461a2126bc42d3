// Attacks on the room server through the real server and ENet on loopback, each followed by a
// real player who must still be served: slow readers and join cyclers, connect floods, redirect
// token hoarding, messages past ENet's packet limit, withheld fragments, churning connections.
// Other machines are stood for by 127.0.x.y addresses.

#include "EnetRawAttacks.h"
#include "EnetWireHarness.h"
#include "net/server/ServerWorkers.h"

#include <enet/enet.h>

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>
#include <random>
#include <thread>

namespace scramble::net::testing {
namespace {

ServerSettings Unthrottled() {
  ServerSettings s = QuietSettings();
  s.messagesPerSecond = 1e5;
  s.messageBurst = 1e5;
  s.bytesPerSecond = 1e9;
  s.byteBurst = 1e9;
  s.refusalsPerSecond = 1e5;
  return s;
}

/// A client on an ENet host of its own, which says what bandwidth it takes and is serviced
/// (read and acknowledged) only when the test says so.
struct RawClient {
  RawClient(const char* bind, std::uint16_t port, enet_uint32 incomingBandwidth) {
    ENetAddress local{};
    enet_address_set_host(&local, bind);
    host = enet_host_create(&local, 1, 2, incomingBandwidth, 0);
    host->maximumPacketSize = kMaxServerMessageBytes;
    ENetAddress to{};
    enet_address_set_host(&to, "127.0.0.1");
    to.port = port;
    peer = enet_host_connect(host, &to, 2, 0);
  }
  ~RawClient() { enet_host_destroy(host); }
  template <class M>
  void Send(const M& m) {
    Bytes b = Encode(m);
    enet_peer_send(peer, 0, enet_packet_create(b.data(), b.size(), ENET_PACKET_FLAG_RELIABLE));
  }
  /// Reads and acknowledges what arrived.
  void Service() {
    ENetEvent e;
    while (enet_host_service(host, &e, 0) > 0) {
      if (e.type == ENET_EVENT_TYPE_CONNECT) connected = true;
      if (e.type == ENET_EVENT_TYPE_DISCONNECT) {
        closed = true;
        closeReason = ReasonFromCode(e.data);
      }
      if (e.type == ENET_EVENT_TYPE_RECEIVE) {
        auto d = DecodeServerMessage(ByteSpan(e.packet->data, e.packet->dataLength));
        if (d.ok() && std::holds_alternative<JoinRandomFailed>(*d.message)) {
          lastJoinFailure = std::get<JoinRandomFailed>(*d.message).reason;
        }
        enet_packet_destroy(e.packet);
      }
    }
  }
  /// Sends what it queued without reading anything: nothing the server sent is acknowledged.
  void SendOnly() { enet_host_flush(host); }
  ENetHost* host = nullptr;
  ENetPeer* peer = nullptr;
  bool connected = false;
  bool closed = false;
  Reason closeReason = Reason::None;
  Reason lastJoinFailure = Reason::None;
};

/// A room "r" made by `master`, with `joiner` in it too.
void RoomOfTwo(EnetRoomServer& s, Machine& m, WireClient& master, WireClient& joiner, std::uint32_t size = 4) {
  ASSERT_TRUE(PumpUntil(s, {&m}, 5, [&] { return master.connected && joiner.connected; }));
  master.Send(HelloFrom("master"));
  master.Send(CreateRoom{"r", true, true, size, {}});
  ASSERT_TRUE(PumpUntil(s, {&m}, 5, [&] { return master.Last<JoinedRoom>() != nullptr; }));
  joiner.Send(HelloFrom("joiner"));
  joiner.Send(JoinRandom{});
  ASSERT_TRUE(PumpUntil(s, {&m}, 5, [&] { return joiner.Last<JoinedRoom>() != nullptr; }));
}

// ---- what the server queues to one connection ---------------------------------------------------

TEST(SendQueues, ASlowReaderIsClosedWithItsQueueUnderTheBoundWhileARealPlayerIsRelayed) {
  EnetRoomServer s(Unthrottled());
  ASSERT_TRUE(s.host.ok()) << s.host.error();
  EnetServerHost::PeerLimits limits;
  limits.maxQueuedBytes = 256 * 1024;
  s.host.SetPeerLimits(limits);
  Machine m("127.0.0.1");
  WireClient& master = m.Connect(s.host.port());
  WireClient& joiner = m.Connect(s.host.port());
  RoomOfTwo(s, m, master, joiner, 8);

  // The slow reader says it takes a byte a second, and acknowledges what little comes.
  RawClient slow("127.0.0.2", s.host.port(), 1);
  ASSERT_TRUE(PumpUntil(s, {&m}, 5, [&] {
    slow.Service();
    return slow.connected;
  }));
  slow.Send(HelloFrom("slow"));
  slow.Send(JoinRandom{});
  Pump(s, {&m}, 0.2);
  slow.Service();
  ASSERT_EQ(s.server->connectionCount(), 3u);

  // The master talks to the room: 4 KB calls, a few hundred a second.
  std::size_t sent = 0, mostQueued = 0;
  auto t0 = Clock::now();
  while (Since(t0) < 6 && !slow.closed) {
    master.Send(RpcRequest{1, "Talk", RpcKind::All, Pack({Value(std::string(4000, 'x'))})});
    ++sent;
    s.host.Service(1);
    m.Pump();
    if (sent % 20 == 0) slow.Service();
    mostQueued = std::max(mostQueued, s.host.QueuedBytes());
  }
  EXPECT_TRUE(slow.closed);
  EXPECT_EQ(slow.closeReason, Reason::FellBehind);
  EXPECT_EQ(s.host.stats().fellBehind, 1u);
  EXPECT_LE(s.host.stats().mostQueuedBytes, limits.maxQueuedBytes);
  EXPECT_LE(mostQueued, limits.maxQueuedBytes + 64 * 1024) << "the slow reader's queue and the real players' few";
  // ENet walks all it holds for a peer on every round: most of the backlog waited in the host.
  EXPECT_GT(s.host.stats().mostQueuedBytes, 200u * 1024);
  EXPECT_LE(s.host.stats().mostHandedBytes, 128u * 1024 + 4096);
  // The real player heard the master all along, and goes on hearing it.
  const std::size_t heard = joiner.Count<RpcRelay>();
  EXPECT_GT(heard, sent / 2);
  master.Send(RpcRequest{1, "After", RpcKind::All, Pack({Value(std::string("hi"))})});
  ASSERT_TRUE(PumpUntil(s, {&m}, 5, [&] { return joiner.Last<RpcRelay>() && joiner.Last<RpcRelay>()->method == "After"; }));
  EXPECT_EQ(s.server->connectionCount(), 2u);
}

TEST(SendQueues, JoinCyclersArePacedOrClosedAndARealPlayerIsRelayedMeanwhile) {
  ServerSettings settings = Unthrottled();
  settings.joinByteBurst = 1.2 * 1024 * 1024;
  settings.joinBytesPerSecond = 64 * 1024;
  EnetRoomServer s(settings);
  ASSERT_TRUE(s.host.ok()) << s.host.error();
  EnetServerHost::PeerLimits limits;
  limits.maxQueuedBytes = 900 * 1024;
  s.host.SetPeerLimits(limits);
  Machine m("127.0.0.1");
  WireClient& master = m.Connect(s.host.port());
  WireClient& joiner = m.Connect(s.host.port());
  RoomOfTwo(s, m, master, joiner);
  // A cache of about 480 KB that every joiner is sent.
  for (std::size_t i = 0; i < 60; ++i) {
    master.Send(RpcRequest{1, "Keep", RpcKind::AllBuffered, Pack({Value(ByteArray(8000, 0x63))})});
    ASSERT_TRUE(PumpUntil(s, {&m}, 5, [&] { return s.server->FindRoom("r")->cache().size() == i + 1; }));
  }
  ASSERT_GT(s.server->FindRoom("r")->cachedBytes(), 470u * 1024);
  Pump(s, {&m}, 0.3);

  // One cycler reads everything; the other never acknowledges what it is sent.
  RawClient reader("127.0.0.2", s.host.port(), 0), deaf("127.0.0.3", s.host.port(), 0);
  ASSERT_TRUE(PumpUntil(s, {&m}, 5, [&] {
    reader.Service();
    deaf.Service();
    return reader.connected && deaf.connected;
  }));
  for (RawClient* c : {&reader, &deaf}) c->Send(HelloFrom("cycler"));
  std::size_t mostQueued = 0;
  auto t0 = Clock::now();
  double nextCycle = 0;
  while (Since(t0) < 4 && !(deaf.closed && reader.lastJoinFailure == Reason::RateLimited)) {
    if (Since(t0) >= nextCycle) {
      for (RawClient* c : {&reader, &deaf}) {
        c->Send(JoinRandom{});
        c->Send(LeaveRoom{});
      }
      master.Send(RpcRequest{1, "Live", RpcKind::All, Pack({Value(std::string("tick"))})});
      nextCycle += 0.05;
    }
    s.host.Service(1);
    m.Pump();
    reader.Service();
    deaf.SendOnly();
    mostQueued = std::max(mostQueued, s.host.QueuedBytes());
  }
  EXPECT_EQ(reader.lastJoinFailure, Reason::RateLimited) << "a join past the budget is refused";
  EXPECT_GT(s.server->stats().joinsPaced, 0u);
  EXPECT_TRUE(deaf.closed || s.host.stats().fellBehind == 1u);
  EXPECT_EQ(s.host.stats().fellBehind, 1u) << "the one that reads nothing is closed";
  EXPECT_LE(s.host.stats().mostQueuedBytes, limits.maxQueuedBytes);
  EXPECT_LE(mostQueued, 2 * limits.maxQueuedBytes);
  EXPECT_GT(joiner.Count<RpcRelay>(), 10u) << "the real player heard the room meanwhile";
  EXPECT_FALSE(joiner.closed);
}

// ---- connect floods -----------------------------------------------------------------------------

/// ENet connect requests that are never completed, from sockets on many addresses.
class ConnectFlood {
 public:
  explicit ConnectFlood(int addresses) {
    for (int i = 0; i < addresses; ++i) {
      const int fd = attacks::BoundSocket(0x7F000000u | (1u << 16) | static_cast<std::uint32_t>(i + 1));  // 127.0.1.x
      if (fd >= 0) sockets_.push_back(fd);
    }
  }
  ~ConnectFlood() {
    for (int fd : sockets_) close(fd);
  }
  std::size_t addresses() const { return sockets_.size(); }
  /// One connect request from each address.
  void Send(std::uint16_t port) {
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_addr.s_addr = htonl(0x7F000001u);
    to.sin_port = htons(port);
    for (int fd : sockets_) {
      const attacks::ConnectDatagram d = attacks::MakeConnectDatagram(static_cast<enet_uint32>(random_()));
      sendto(fd, &d, sizeof d, 0, reinterpret_cast<const sockaddr*>(&to), sizeof to);
      ++sent_;
    }
  }
  std::size_t sent() const { return sent_; }

 private:
  std::vector<int> sockets_;
  std::mt19937 random_{7};
  std::size_t sent_ = 0;
};

TEST(ConnectFloods, ARealHandshakeSucceedsDuringAFloodFromManyAddresses) {
  // Rounds of 40 connect requests, or of 160: more than the host's table of handshakes holds,
  // so that every handshake older than one round would make way if the oldest went first.
  for (int perRound : {1, 4}) {
  SCOPED_TRACE(perRound);
  ServerSettings settings = QuietSettings();
  settings.connectBurstPerAddress = 1e6;
  settings.connectsPerSecondPerAddress = 1e6;
  EnetRoomServer s(settings, 64);
  ASSERT_TRUE(s.host.ok()) << s.host.error();
  s.host.SetPeerLimits(EnetServerHost::PeerLimitsFor(settings));
  ConnectFlood flood(40);
  ASSERT_EQ(flood.addresses(), 40u);
  // The flood fills every slot the host has before the player comes.
  auto t0 = Clock::now();
  while (Since(t0) < 0.5) {
    flood.Send(s.host.port());
    s.host.Service(0);
  }
  Machine phone("127.0.0.1");
  WireClient& player = phone.Connect(s.host.port());
  t0 = Clock::now();
  bool welcomed = false;
  while (Since(t0) < 5 && !welcomed && !player.closed) {
    for (int i = 0; i < perRound; ++i) flood.Send(s.host.port());
    s.host.Service(0);
    phone.Pump();
    if (player.connected && !player.Last<Welcome>() && player.received.empty()) player.Send(HelloFrom("player"));
    welcomed = player.Last<Welcome>() != nullptr;
  }
  EXPECT_TRUE(welcomed) << "the player got in while " << flood.sent() << " connect requests came";
  EXPECT_GT(s.host.stats().halfOpenDropped + s.host.stats().connectsRefused, 0u);
  EXPECT_LE(s.host.HalfOpen(), 64u);
  }
}

// ---- redirect tokens ----------------------------------------------------------------------------

/// Services machines whose server runs on threads of its own.
bool Until(std::vector<Machine*> machines, double seconds, const std::function<bool()>& done) {
  auto t0 = Clock::now();
  while (Since(t0) < seconds) {
    for (Machine* m : machines) m->Pump();
    if (done()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return done();
}

TEST(RedirectTokens, AHoardersTokensLeaveARealJoinItsSeatAndGoWithTheirConnections) {
  ServerSettings settings = QuietSettings();
  settings.maxRedirectsPerAddress = 2;
  WorkerOptions options;
  options.workers = 2;
  options.settings = settings;
  options.hostPeers = 64;
  ServerWorkers server(std::move(options));
  ASSERT_TRUE(server.ok()) << server.error();
  server.Start();
  Machine owners("127.0.0.1");
  WireClient& owner = owners.Connect(server.port(1));
  ASSERT_TRUE(Until({&owners}, 5, [&] { return owner.connected; }));
  owner.Send(HelloFrom("owner"));
  owner.Send(CreateRoom{"r", true, true, 6, {}});
  ASSERT_TRUE(Until({&owners}, 5, [&] { return owner.Last<JoinedRoom>() != nullptr; }));

  // Two machines ask for a random join from every connection they have, at the other worker,
  // and never follow.
  Machine a("127.0.0.2"), b("127.0.0.3");
  for (Machine* m : {&a, &b}) {
    for (int i = 0; i < 6; ++i) m->Connect(server.port(0));
  }
  auto all = [&](Machine& m, auto pred) { return std::all_of(m.clients.begin(), m.clients.end(), pred); };
  ASSERT_TRUE(Until({&a, &b}, 5, [&] { return all(a, [](auto& c) { return c->connected; }) && all(b, [](auto& c) { return c->connected; }); }));
  for (Machine* m : {&a, &b}) {
    for (auto& c : m->clients) {
      c->Send(HelloFrom("hoarder"));
      c->Send(JoinRandom{});
    }
  }
  auto answered = [](auto& c) { return c->template Last<Redirect>() || c->template Last<JoinRandomFailed>(); };
  ASSERT_TRUE(Until({&a, &b}, 5, [&] { return all(a, answered) && all(b, answered); }));
  EXPECT_EQ(server.directory().SeatsOf("r"), 1u + 2 * settings.maxRedirectsPerAddress);

  // A real player asking the same worker is sent to the room and takes a seat there.
  Machine phone("127.0.0.4");
  WireClient& player = phone.Connect(server.port(0));
  ASSERT_TRUE(Until({&phone}, 5, [&] { return player.connected; }));
  player.Send(HelloFrom("player"));
  player.Send(JoinRandom{});
  ASSERT_TRUE(Until({&phone}, 5, [&] { return player.Last<Redirect>() || player.Last<JoinRandomFailed>(); }));
  ASSERT_NE(player.Last<Redirect>(), nullptr) << "a seat is left for the player";
  const Redirect redirect = *player.Last<Redirect>();
  WireClient& moved = phone.Connect(static_cast<std::uint16_t>(redirect.port));
  ASSERT_TRUE(Until({&phone}, 5, [&] { return moved.connected; }));
  moved.Send(Hello{kProtocolVersion, "1", "player", "player", redirect.token});
  moved.Send(JoinRandom{});
  ASSERT_TRUE(Until({&phone}, 5, [&] { return moved.Last<JoinedRoom>() != nullptr; }));
  EXPECT_EQ(moved.Last<JoinedRoom>()->name, "r");

  // The hoarders' connections close: the seats their tokens held are the room's again.
  for (Machine* m : {&a, &b}) {
    for (auto& c : m->clients) c->connection->Close();
    m->Pump();
  }
  EXPECT_TRUE(Until({}, 3, [&] { return server.directory().SeatsOf("r") == 2u; }))
      << server.directory().SeatsOf("r") << " seats: the owner and the player";
  EXPECT_EQ(server.directory().outstandingTokens(), 0u);
}

// ---- messages past ENet's packet limit ----------------------------------------------------------

TEST(LargeMessages, ARoomListOf200RoomsArrives) {
  ServerSettings settings = Unthrottled();
  settings.connectBurstPerAddress = 1000;
  EnetRoomServer s(settings, 256);
  ASSERT_TRUE(s.host.ok()) << s.host.error();
  s.host.SetPeerLimits(EnetServerHost::PeerLimitsFor(settings));
  Machine creators("127.0.0.1", 200), asker("127.0.0.2");
  for (int i = 0; i < 200; ++i) creators.Connect(s.host.port());
  WireClient& lister = asker.Connect(s.host.port());
  ASSERT_TRUE(PumpUntil(s, {&creators, &asker}, 10, [&] {
    return lister.connected && std::all_of(creators.clients.begin(), creators.clients.end(), [](auto& c) { return c->connected; });
  }));
  for (std::size_t i = 0; i < creators.clients.size(); ++i) {
    auto& c = *creators.clients[i];
    c.Send(HelloFrom("c" + std::to_string(i)));
    std::string name = std::to_string(i) + "-" + std::string(120, 'n');
    c.Send(CreateRoom{name, true, true, 4, {}});
  }
  ASSERT_TRUE(PumpUntil(s, {&creators, &asker}, 10, [&] { return s.server->roomCount() == 200; }));
  lister.Send(HelloFrom("lister"));
  lister.Send(ListRooms{});
  ASSERT_TRUE(PumpUntil(s, {&creators, &asker}, 5, [&] { return lister.Last<RoomList>() != nullptr; }));
  EXPECT_EQ(lister.Last<RoomList>()->rooms.size(), 200u);
  EXPECT_GT(Encode(*lister.Last<RoomList>()).size(), std::size_t{kMaxClientMessageBytes});
  EXPECT_EQ(s.host.stats().sendsFailed, 0u);
}

TEST(LargeMessages, AJoinedRoomOfAMegabyteArrivesAndOneTooLargeToSendIsCountedAndLogged) {
  ServerSettings settings = Unthrottled();
  settings.maxPlayerPropertyBytes = 130 * 1024;
  std::vector<std::string> log;
  settings.log = [&](std::string_view line) { log.emplace_back(line); };
  EnetRoomServer s(settings);
  ASSERT_TRUE(s.host.ok()) << s.host.error();
  Machine m("127.0.0.1", 12);
  for (int i = 0; i < 10; ++i) m.Connect(s.host.port());
  ASSERT_TRUE(PumpUntil(s, {&m}, 5, [&] {
    return std::all_of(m.clients.begin(), m.clients.end(), [](auto& c) { return c->connected; });
  }));
  // Players enter one by one, each holding 8 x 16000 bytes of properties.
  auto enter = [&](std::size_t i) {
    WireClient& c = *m.clients[i];
    c.Send(HelloFrom("p" + std::to_string(i)));
    if (i == 0) {
      c.Send(CreateRoom{"big", true, true, 16, {}});
    } else {
      c.Send(JoinRandom{});
    }
    ASSERT_TRUE(PumpUntil(s, {&m}, 5, [&] { return c.Last<JoinedRoom>() || c.Last<JoinRandomFailed>() || c.closed; }));
  };
  auto fill = [&](std::size_t i) {
    WireClient& c = *m.clients[i];
    std::int32_t actor = c.Last<JoinedRoom>()->localActor;
    for (int k = 0; k < 8; ++k) {
      PropertyChanges changes;
      changes.set = Table{{"k" + std::to_string(k), Value(ByteArray(16000, static_cast<std::uint8_t>(k)))}};
      c.Send(SetPlayerProperties{actor, changes});
      // One at a time: a connection's reassembly takes one client message's worth.
      ASSERT_TRUE(PumpUntil(s, {&m}, 5, [&] {
        for (const RoomPlayer& p : s.server->FindRoom("big")->players()) {
          if (p.actor == actor) return p.properties.size() == static_cast<std::size_t>(k + 1);
        }
        return false;
      }));
    }
  };
  for (std::size_t i = 0; i < 8; ++i) {
    enter(i);
    ASSERT_NE(m.clients[i]->Last<JoinedRoom>(), nullptr);
    fill(i);
  }
  Pump(s, {&m}, 0.5);
  enter(8);
  const JoinedRoom* joined = m.clients[8]->Last<JoinedRoom>();
  ASSERT_NE(joined, nullptr) << "the snapshot of eight players' properties arrives";
  const std::size_t size = Encode(*joined).size();
  EXPECT_GT(size, 1000u * 1000u);
  EXPECT_LE(size, std::size_t{kMaxServerMessageBytes});
  ASSERT_EQ(joined->players.size(), 9u);
  EXPECT_EQ(joined->players[3].properties.size(), 8u);

  // With the ninth player's properties too, the next snapshot passes what any server message
  // may be: the send fails, and says so.
  fill(8);
  Pump(s, {&m}, 0.5);
  m.clients[9]->Send(HelloFrom("p9"));
  m.clients[9]->Send(JoinRandom{});
  Pump(s, {&m}, 0.5);
  EXPECT_EQ(m.clients[9]->Last<JoinedRoom>(), nullptr);
  EXPECT_EQ(s.host.stats().sendsFailed, 1u);
  EXPECT_EQ(s.server->stats().sendsFailed, 1u);
  EXPECT_TRUE(std::any_of(log.begin(), log.end(), [](const std::string& l) { return l.find("could not send") != std::string::npos; }));
}

// ---- reassembly ---------------------------------------------------------------------------------

TEST(MessageLimits, WithheldFragmentsCostTheServerAtMostOneMaximumMessage) {
  EnetRoomServer s(Unthrottled());
  ASSERT_TRUE(s.host.ok()) << s.host.error();
  attacks::FragmentThief thief(0x7F000001u, 0x7F000001u, s.host.port());
  Machine m("127.0.0.1");
  WireClient& c = m.Connect(thief.port());
  ASSERT_TRUE(PumpUntil(s, {&m}, 5, [&] {
    thief.Pump();
    return c.connected;
  }));
  c.Send(HelloFrom("withholder"));
  // Messages of 10 KiB whose last fragments never arrive: two would hold 20 KiB.
  for (int i = 0; i < 3; ++i) {
    Bytes big(10 * 1024, 0x42);
    big[0] = static_cast<std::uint8_t>(Op::RpcRequest);
    c.connection->Send(i == 2 ? Channel::Unreliable : Channel::Reliable, big);
  }
  std::size_t most = 0;
  auto t0 = Clock::now();
  while (Since(t0) < 1.5 && !c.closed) {
    thief.Pump();
    s.host.Service(1);
    thief.Pump();
    m.Pump();
    most = std::max(most, s.host.WaitingBytes());
  }
  EXPECT_GT(thief.stolen(), 0u);
  EXPECT_LE(most, std::size_t{kMaxClientMessageBytes});
  EXPECT_TRUE(c.closed) << "a connection holding more than a message's worth of fragments is closed";
  EXPECT_EQ(c.closeReason, Reason::Oversized);
  EXPECT_EQ(s.host.stats().reassemblyClosed, 1u);
}

// ---- churn --------------------------------------------------------------------------------------

TEST(ConnectionLimits, ConnectionsReplacedFasterThanAnyIdleLimitStillMakeWayForANewPlayer) {
  ServerSettings settings = QuietSettings();
  settings.maxConnections = 6;
  settings.maxConnectionsPerAddress = 8;
  EnetRoomServer s(settings, 32);
  ASSERT_TRUE(s.host.ok()) << s.host.error();
  Machine rooms("127.0.0.3");
  WireClient& playing = rooms.Connect(s.host.port());
  ASSERT_TRUE(PumpUntil(s, {&rooms}, 5, [&] { return playing.connected; }));
  playing.Send(HelloFrom("playing"));
  playing.Send(CreateRoom{"r", true, true, 4, {}});
  ASSERT_TRUE(PumpUntil(s, {&rooms}, 5, [&] { return playing.Last<JoinedRoom>() != nullptr; }));

  // The churner keeps the server full with fresh connections, each replaced after 0.2 s.
  Machine churner("127.0.0.2", 64);
  std::vector<WireClient*> live;
  auto open = [&] {
    WireClient& c = churner.Connect(s.host.port());
    live.push_back(&c);
  };
  for (int i = 0; i < 5; ++i) open();
  auto t0 = Clock::now();
  double nextSwap = 0.2;
  Machine phone("127.0.0.1");
  WireClient* player = nullptr;
  while (Since(t0) < 4) {
    s.host.Service(1);
    churner.Pump();
    rooms.Pump();
    phone.Pump();
    for (WireClient* c : live) {
      if (c->connected && c->received.empty() && !c->closed) c->Send(HelloFrom("churn"));
    }
    if (Since(t0) >= nextSwap) {
      nextSwap += 0.2;
      live.front()->connection->Close();
      live.erase(live.begin());
      open();
      playing.Send(KeepAlive{});
    }
    if (!player && Since(t0) > 1) player = &phone.Connect(s.host.port());
    if (player && player->connected && player->received.empty()) player->Send(HelloFrom("player"));
    if (player && (player->Last<Welcome>() || player->closed)) break;
  }
  ASSERT_NE(player, nullptr);
  EXPECT_FALSE(player->closed) << ReasonName(player->closeReason);
  EXPECT_NE(player->Last<Welcome>(), nullptr);
  EXPECT_GE(s.server->stats().evicted, 1u);
  EXPECT_FALSE(playing.closed) << "a player in a room is never closed for a newcomer";
}

// ---- logs ---------------------------------------------------------------------------------------

TEST(ServerLogs, TheWorkersOfOneProcessShareOneLimitOnLogLines) {
  ServerSettings settings = QuietSettings();
  settings.logBurst = 10;
  settings.logLinesPerSecond = 0.01;
  settings.refusalsPerSecond = 100;
  std::atomic<int> lines{0};
  settings.log = [&](std::string_view) { ++lines; };
  WorkerOptions options;
  options.workers = 2;
  options.settings = settings;
  options.hostPeers = 16;
  ServerWorkers server(std::move(options));
  ASSERT_TRUE(server.ok()) << server.error();
  server.Start();
  Machine m("127.0.0.1");
  WireClient& first = m.Connect(server.port(0));
  WireClient& second = m.Connect(server.port(1));
  ASSERT_TRUE(Until({&m}, 5, [&] { return first.connected && second.connected; }));
  for (WireClient* c : {&first, &second}) {
    c->Send(HelloFrom("refused"));
    for (int i = 0; i < 15; ++i) c->Send(LeaveRoom{});  // refused: not in a room
  }
  ASSERT_TRUE(Until({&m}, 5, [&] { return first.Count<Refusal>() == 15 && second.Count<Refusal>() == 15; }));
  ASSERT_TRUE(Until({&m}, 2, [&] { return server.Total().stats.logLinesDropped == 20; }));
  EXPECT_EQ(lines.load(), 10);
}

}  // namespace
}  // namespace scramble::net::testing
