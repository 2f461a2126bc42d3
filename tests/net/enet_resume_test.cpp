// Taking a place back through the real room server and ENet on loopback: a peer whose link is
// cut for a moment comes back as the same player, with the same avatar on the other peer, and
// nothing sent either way while it was gone is lost.

#include "PeerHarness.h"
#include "net/server/EnetTransport.h"
#include "net/server/RoomServer.h"
#include "net/server/ServerWorkers.h"

#include <gmock/gmock.h>

#include <chrono>
#include <optional>
#include <thread>
#include <utility>

namespace scramble::net::testing {
namespace {

using ::testing::Contains;
using ::testing::Not;
using Clock = std::chrono::steady_clock;

/// A device's network: its connections can be cut (the transport closes, and the session
/// hears that the link timed out), and while it is offline no connection can be opened.
class CuttableNetwork : public ClientConnector {
 public:
  // The inner connector may be shared: in the first test both worlds wrap the same one, and the
  // cut state lives in this wrapper, so cutting one world leaves the other connected.
  explicit CuttableNetwork(std::shared_ptr<ClientConnector> inner) : inner_(std::move(inner)) {}

  // Passes calls through to the real connection until `Cut`. From then on what is sent is dropped,
  // and polling yields a single timeout in place of the real connection's events.
  class Connection : public ClientConnection {
   public:
    explicit Connection(std::unique_ptr<ClientConnection> inner) : inner_(std::move(inner)) {}
    void Send(Channel channel, ByteSpan bytes) override {
      // After the cut the bytes vanish without an error, as on a dead link. Whatever the session
      // sends before it hears of the timeout is lost here and has to be sent again after the
      // resume.
      if (!cut_) inner_->Send(channel, bytes);
    }
    void Poll(double now, std::vector<TransportEvent>& out) override {
      // Once cut, the inner connection is no longer polled, so events still waiting in it do not
      // reach the session. The first poll after the cut reports the timeout and later ones report
      // nothing, so the session sees one disconnect per connection.
      if (!cut_) return inner_->Poll(now, out);
      if (told_) return;
      told_ = true;
      TransportEvent e;
      e.type = TransportEvent::Type::Disconnected;
      e.reason = Reason::Timeout;
      e.receivedAt = now;
      out.push_back(std::move(e));
    }
    void Flush() override {
      if (!cut_) inner_->Flush();
    }
    void Close() override { inner_->Close(); }
    void Abandon() override { inner_->Abandon(); }
    std::optional<std::pair<std::string, std::uint16_t>> remote() const override { return inner_->remote(); }
    /// The link goes: the server hears that the connection is gone, not that it was closed.
    void Cut() {
      // A second cut of the same connection does nothing, so the inner one is not abandoned again
      // from here.
      if (cut_) return;
      cut_ = true;
      inner_->Abandon();
    }

   private:
    std::unique_ptr<ClientConnection> inner_;
    bool cut_ = false;
    bool told_ = false;
  };

  std::unique_ptr<ClientConnection> Connect(std::string_view region, std::string& error) override {
    // Fails the way a connector does, with null and an error text, so the session's own retries
    // have to carry it over the outage. `rerouteTo` is not looked at on this path.
    if (Clock::now() < offlineUntil) {
      error = "no network";
      return nullptr;
    }
    return Wrap(inner_->Connect(region, error));
  }
  std::unique_ptr<ClientConnection> ConnectRedirected(std::string_view region, std::string_view host,
                                                      std::uint16_t port, std::string& error) override {
    // Checked before the reroute, so attempts refused while offline do not use it up.
    if (Clock::now() < offlineUntil) {
      error = "no network";
      return nullptr;
    }
    // `std::exchange` empties the option as it reads it, so one connection is diverted. When the
    // worker it reaches sends the client on, that next connection goes to the port it asks for. A
    // test can also see from the empty option that the diversion took place.
    if (rerouteTo) {
      // A region behind one address, whose balancer sends the device's new address elsewhere.
      port = *std::exchange(rerouteTo, std::nullopt);
    }
    return Wrap(inner_->ConnectRedirected(region, host, port, error));
  }
  /// The next connection to a worker reaches port `rerouteTo` instead, whatever it asked for.
  std::optional<std::uint16_t> rerouteTo;
  /// Cuts the newest connection and stays offline for `seconds`.
  void Cut(double seconds) {
    // Going offline belongs with the cut: without it the session could reconnect at once and there
    // would be no gap to test. The time is kept in whole milliseconds, so 1.5 becomes 1500.
    offlineUntil = Clock::now() + std::chrono::milliseconds(static_cast<int>(seconds * 1000));
    if (last_) last_->Cut();
  }
  // The default is the clock's epoch, which is already past, so connections open normally until
  // the first cut.
  Clock::time_point offlineUntil{};

 private:
  // Both connect paths end here, so `last_` follows the newest connection, including one opened by
  // a redirect or a resume. A failed attempt returns early and leaves `last_` as it was.
  std::unique_ptr<ClientConnection> Wrap(std::unique_ptr<ClientConnection> inner) {
    if (!inner) return nullptr;
    auto c = std::make_unique<Connection>(std::move(inner));
    last_ = c.get();
    return c;
  }
  std::shared_ptr<ClientConnector> inner_;
  Connection* last_ = nullptr;  // owned by the session, which outlives the test's cuts
};

// The scene's "round" object carries a `Receiver` too, so the name decides which ones are avatars.
// The scope makes `w` the current world, which is the one searched.
std::vector<Receiver*> Avatars(World& w) {
  World::Scope scope(w);
  std::vector<Receiver*> out;
  for (Receiver* r : FindObjectsOfType<Receiver>()) {
    if (r->object().name() == "Avatar") out.push_back(r);
  }
  return out;
}

// Joins two worlds to one room, cuts b's link, and has both sides write during the gap. Afterwards
// it checks that b kept its player number, that a kept the very same avatar object, and that the
// writes arrived in both directions.
TEST(EnetResume, APeerCutForAMomentComesBackAsTheSamePlayerAndMissesNothing) {
  ServerSettings settings;
  settings.log = [](std::string_view) {};
  RoomServer* server = nullptr;
  // Port 0 lets the system choose a free port, which is read back below for the connector. The
  // factory hands ownership of the room server to the host and keeps a plain pointer for reading
  // its stats, valid while `host` lives.
  EnetServerHost host(0, [&](ServerLink& l) {
    auto s = std::make_unique<RoomServer>(settings, l);
    server = s.get();
    return s;
  });
  ASSERT_TRUE(host.ok()) << host.error();
  auto enet = std::make_shared<EnetConnector>(
      std::map<std::string, RegionAddress>{{"us", RegionAddress{"127.0.0.1", host.port()}}});

  auto content = std::make_shared<Content>();
  content->AddScene("Game", [] {
    Object::Create("listener").AddComponent<Listener>();
    Object& round = Object::Create("round");
    // A scene view has the same ID in both worlds without being instantiated over the network, so
    // an RPC on view 5 has a receiver on either side.
    round.AddComponent<NetView>().SetViewID(5);
    round.AddComponent<Receiver>();
  });
  content->AddTemplate("Avatar", Template("Avatar", [](Object& root) {
                         root.AddComponent<NetView>();
                         root.AddComponent<Receiver>();
                         root.AddComponent<Streamer>();
                       }));
  std::vector<std::unique_ptr<World>> worlds;
  std::vector<std::shared_ptr<CuttableNetwork>> networks;
  for (const char* name : {"a", "b"}) {
    WorldSettings ws;
    ws.name = name;
    ws.content = content;
    auto w = std::make_unique<World>(std::move(ws));
    // One wrapper per world over the shared ENet connector, so `networks[1]` cuts b alone.
    networks.push_back(std::make_shared<CuttableNetwork>(enet));
    w->Service<RoomClient>().SetConnector(networks.back());
    w->LoadScene("Game");
    worlds.push_back(std::move(w));
  }
  World& a = *worlds[0];
  World& b = *worlds[1];
  auto last = Clock::now();
  // Runs the server and both worlds on this one thread, so nothing moves between calls. ENet works
  // in real time, so each frame gets the time actually elapsed, and `last` lives outside the
  // lambda to carry over from call to call. With an empty `done` it runs for the full time and
  // returns false.
  auto step = [&](double seconds, const std::function<bool()>& done) {
    const auto end = Clock::now() + std::chrono::milliseconds(static_cast<int>(seconds * 1000));
    while (Clock::now() < end) {
      host.Service(0);
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
      const auto now = Clock::now();
      const float dt = std::chrono::duration<float>(now - last).count();
      last = now;
      for (auto& w : worlds) w->Step(dt);
      if (done && done()) return true;
    }
    return done ? done() : false;
  };
  // The `Room` calls act on the current world, so each has to run inside a scope for the peer it
  // is meant for.
  auto in = [](World& w, auto f) {
    World::Scope scope(w);
    return f();
  };
  in(a, [] { return Room::ConnectUsingSettings(AppSettings{"scramble", "1", "us"}); });
  in(b, [] { return Room::ConnectUsingSettings(AppSettings{"scramble", "1", "us"}); });
  ASSERT_TRUE(step(5, [&] { return in(a, [] { return Room::IsConnectedAndReady(); }) && in(b, [] { return Room::IsConnectedAndReady(); }); }));
  // The order fixes the player numbers used below: a creates the room and is 1, b joins and is 2.
  // It also makes sure that b's random join has a room to find.
  in(a, [] { return Room::CreateRoom("r", RoomOptions{}); });
  ASSERT_TRUE(step(5, [&] { return in(a, [] { return Room::InRoom(); }); }));
  in(b, [] { return Room::JoinRandomRoom(); });
  ASSERT_TRUE(step(5, [&] { return in(b, [] { return Room::InRoom(); }); }));
  Object* mine = in(b, [] { return Room::Instantiate("Avatar", Vector3{1, 2, 3}, Quaternion{1, 0, 0, 0}); });
  ASSERT_NE(mine, nullptr);
  const int viewId = in(b, [&] { return mine->GetComponent<NetView>()->viewID(); });
  ASSERT_TRUE(step(5, [&] { return Avatars(a).size() == 1; }));
  // Kept to compare with the avatar found after the resume: an equal pointer shows that a's copy
  // was not destroyed and built again.
  Receiver* avatarOnA = Avatars(a)[0];
  auto& journalA = in(a, [] { return FindObjectOfType<Listener>(); })->journal;
  auto& journalB = in(b, [] { return FindObjectOfType<Listener>(); })->journal;
  // Cleared so that the journal checks at the end judge only what happens from the cut onwards.
  journalA.clear();
  journalB.clear();

  // b's link goes for a second and a half; both write meanwhile.
  networks[1]->Cut(1.5);
  // Long enough for b to poll the timeout, and well short of the 1.5 s outage, so about 1.3 s
  // remain in which the writes below fall into the gap. The result is not used, as there is no
  // condition to meet.
  step(0.2, {});
  in(a, [] { Room::SetRoomProperties(Table{{"k", Value(1)}}); });
  // a is still connected, so this reaches the server while b is gone and has to be kept there
  // until b returns.
  in(a, [&] { a.Service<RoomClient>().FindView(5)->RPC("Chat", RpcTarget::AllViaServer, {Value("while away")}); });
  // b writes in three ways while it has no link: a player property, an RPC and a streamed value.
  // The first two have to be delivered after the resume; for the stream it is enough that the
  // latest value, 42, gets through.
  in(b, [] { Room::SetLocalPlayerProperties(Table{{"p", Value(7)}}); });
  in(b, [&] { mine->GetComponent<NetView>()->RPC("Chat", RpcTarget::All, {Value("from the gap")}); });
  in(b, [&] { mine->GetComponent<Streamer>()->value = 42; });
  // Confirms that the writes above really were made during the gap. Had b already returned, the
  // test would pass without testing anything.
  EXPECT_TRUE(in(b, [&] { return b.Service<RoomClient>().resuming(); }));
  ASSERT_TRUE(step(3, [&] { return !in(b, [&] { return b.Service<RoomClient>().resuming(); }); }));
  // The end of the resume does not mean that b's writes have reached a, so this waits for all
  // three. `read` is tested for being empty before `back()` is called on it.
  ASSERT_TRUE(step(2, [&] {
    auto& read = avatarOnA->GetComponent<Streamer>()->read;
    return in(a, [] { return Room::GetPlayerProperty(PlayerHandle{2}, "p") != nullptr; }) && !read.empty() &&
           read.back() == 42 && !avatarOnA->calls.empty();
  }));

  // Tells a resume from a fresh join, which could also leave b in the room.
  EXPECT_EQ(server->stats().resumed, 1u);
  EXPECT_TRUE(in(b, [] { return Room::InRoom(); }));
  EXPECT_EQ(in(b, [] { return Room::LocalPlayer().actorNumber; }), 2);
  EXPECT_THAT(journalA, Not(Contains("PlayerLeft 2")));
  EXPECT_THAT(journalB, Not(Contains("LeftRoom")));
  EXPECT_THAT(journalB, Not(Contains(::testing::StartsWith("Disconnected"))));
  auto avatars = Avatars(a);
  ASSERT_EQ(avatars.size(), 1u);
  EXPECT_EQ(avatars[0], avatarOnA);
  EXPECT_EQ(in(a, [&] { return avatars[0]->GetComponent<NetView>()->viewID(); }), viewId);
  // The wait above has already seen this property on a, so the pointer is not null here.
  EXPECT_EQ(in(a, [] { return Room::GetPlayerProperty(PlayerHandle{2}, "p")->Get<int>(); }), 7);
  EXPECT_THAT(avatarOnA->calls, Contains("Chat:from the gap@2"));
  const Value* k = in(b, [] { return Room::GetRoomProperty("k"); });
  ASSERT_NE(k, nullptr);
  EXPECT_EQ(k->Get<int>(), 1);
  // The receiver on b's own copy of view 5 is checked, because a's call had to travel through the
  // server and across the gap to get there. The suffix 1 is a's player number as sender.
  Receiver* round = in(b, [&] { return b.Service<RoomClient>().FindView(5)->object().GetComponent<Receiver>(); });
  EXPECT_THAT(round->calls, Contains("Chat:while away@1"));
  // Destroys the worlds while the networks and the host still exist; at the end of the scope
  // `networks` would go first. The object pointers and journal references taken above are dangling
  // after this.
  worlds.clear();
}

// A reconnect has to go to the worker that holds the room, even when the player's configured
// address is a different worker's. The mover is cut once and the host three times, and the resumes
// are then counted on the room's worker.
TEST(EnetResume, APlayerWhoFollowedARedirectTakesItsPlaceBackOnTheRoomsWorker) {
  WorkerOptions options;
  options.workers = 2;
  options.settings.log = [](std::string_view) {};
  options.hostPeers = 64;
  ServerWorkers server(std::move(options));
  ASSERT_TRUE(server.ok()) << server.error();
  // The workers run on their own threads, so `step` below drives just the two worlds and does not
  // service a host.
  server.Start();
  auto content = std::make_shared<Content>();
  content->AddScene("Lobby", [] { Object::Create("listener").AddComponent<Listener>(); });
  // The host reaches either worker (a region that publishes its workers' addresses); the mover
  // reaches worker 1 alone.
  auto peer = [&](const char* name, std::vector<std::uint16_t> ports, std::shared_ptr<CuttableNetwork>& network) {
    WorldSettings ws;
    ws.name = name;
    ws.content = content;
    auto w = std::make_unique<World>(std::move(ws));
    std::vector<RegionAddress> workers;
    for (std::uint16_t port : ports) workers.push_back(RegionAddress{"127.0.0.1", port});
    // The region's own address is the last port given, which is worker 1 for both peers. The
    // worker list is what differs: both ports for the host, and one for the mover.
    network = std::make_shared<CuttableNetwork>(std::make_shared<EnetConnector>(
        std::map<std::string, RegionAddress>{{"us", workers.back()}},
        std::map<std::string, std::vector<RegionAddress>>{{"us", workers}}));
    w->Service<RoomClient>().SetConnector(network);
    w->LoadScene("Lobby");
    return w;
  };
  std::shared_ptr<CuttableNetwork> hostNet, moverNet;
  auto host = peer("host", {server.port(0), server.port(1)}, hostNet);
  auto mover = peer("mover", {server.port(1)}, moverNet);
  auto last = Clock::now();
  auto in = [](World& w, auto f) {
    World::Scope scope(w);
    return f();
  };
  auto step = [&](double seconds, const std::function<bool()>& done) {
    const auto end = Clock::now() + std::chrono::milliseconds(static_cast<int>(seconds * 1000));
    while (Clock::now() < end) {
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
      const auto now = Clock::now();
      const float dt = std::chrono::duration<float>(now - last).count();
      last = now;
      host->Step(dt);
      mover->Step(dt);
      if (done()) return true;
    }
    return done();
  };
  for (World* w : {host.get(), mover.get()}) in(*w, [] { return Room::ConnectUsingSettings(AppSettings{"scramble", "1", "us"}); });
  ASSERT_TRUE(step(5, [&] { return in(*host, [] { return Room::IsConnectedAndReady(); }) && in(*mover, [] { return Room::IsConnectedAndReady(); }); }));
  in(*host, [] { return Room::CreateRoom("match", RoomOptions{}); });
  ASSERT_TRUE(step(5, [&] { return in(*host, [] { return Room::InRoom(); }); }));
  // The host may have connected to either worker, so the room's place is found out here and the
  // later expectations are worked out from it.
  const std::size_t roomWorker = server.snapshot(0).rooms == 1 ? 0 : 1;
  // The mover joins; when the room lives on worker 0 it asked worker 1 and followed a redirect.
  in(*mover, [] { return Room::JoinRandomRoom(); });
  ASSERT_TRUE(step(5, [&] { return in(*mover, [] { return Room::InRoom(); }); }));
  // With the room on worker 0, the mover had to be redirected from worker 1 and redeem one token.
  // With the room on worker 1 it was already in the right place, and the count stays 0.
  EXPECT_EQ(server.Total().stats.tokensRedeemed, roomWorker == 0 ? 1u : 0u);

  moverNet->Cut(0.5);
  // The wait of 0.3 s is shorter than the 0.5 s outage, so the resuming state must show before a
  // reconnect is possible.
  ASSERT_TRUE(step(0.3, [&] { return in(*mover, [&] { return mover->Service<RoomClient>().resuming(); }); }));
  ASSERT_TRUE(step(4, [&] { return !in(*mover, [&] { return mover->Service<RoomClient>().resuming(); }); }));
  EXPECT_TRUE(in(*mover, [] { return Room::InRoom(); }));
  EXPECT_EQ(in(*mover, [] { return Room::LocalPlayer().actorNumber; }), 2);
  // Being in the room is the client's own view. A property set by the host and seen by the mover
  // shows that the server delivers to the new connection.
  in(*host, [] { Room::SetRoomProperties(Table{{"after", Value(1)}}); });
  EXPECT_TRUE(step(3, [&] { return in(*mover, [] { return Room::GetRoomProperty("after") != nullptr; }); }));
  EXPECT_EQ(server.Total().stats.resumed, 1u);
  // The host, whose first connection went to either worker, comes back to the room's each time.
  for (int cut = 0; cut < 3; ++cut) {
    SCOPED_TRACE(cut);
    hostNet->Cut(0.2);
    ASSERT_TRUE(step(0.3, [&] { return in(*host, [&] { return host->Service<RoomClient>().resuming(); }); }));
    ASSERT_TRUE(step(4, [&] { return !in(*host, [&] { return host->Service<RoomClient>().resuming(); }); }));
    EXPECT_TRUE(in(*host, [] { return Room::InRoom(); }));
  }
  // The four are one resume by the mover and three by the host. Reading this one worker's
  // snapshot, not the total, proves where they happened, and the count is polled because the
  // workers run on other threads.
  EXPECT_TRUE(step(2, [&] { return server.snapshot(roomWorker).stats.resumed == 4u; })) << "all on the room's worker";
  // These journals were not cleared, so the checks cover the whole session: neither player saw the
  // other leave at any cut.
  auto& journal = in(*host, [] { return FindObjectOfType<Listener>(); })->journal;
  EXPECT_THAT(journal, Not(Contains("PlayerLeft 2")));
  auto& moverJournal = in(*mover, [] { return FindObjectOfType<Listener>(); })->journal;
  EXPECT_THAT(moverJournal, Not(Contains("PlayerLeft 1")));
}

// Forces the reconnect onto the worker without the room, for host and guest in turn. That worker
// has to pass the player on, and the room's worker has to give back the same place.
TEST(EnetResume, AReconnectThatReachesAnotherWorkerIsSentOnToThePlayersAndResumesThere) {
  WorkerOptions options;
  options.workers = 2;
  options.settings.log = [](std::string_view) {};
  options.hostPeers = 64;
  ServerWorkers server(std::move(options));
  ASSERT_TRUE(server.ok()) << server.error();
  server.Start();
  auto content = std::make_shared<Content>();
  content->AddScene("Lobby", [] { Object::Create("listener").AddComponent<Listener>(); });
  std::vector<std::unique_ptr<World>> worlds;
  std::vector<std::shared_ptr<CuttableNetwork>> networks;
  for (const char* name : {"host", "guest"}) {
    WorldSettings ws;
    ws.name = name;
    ws.content = content;
    auto w = std::make_unique<World>(std::move(ws));
    // Both players are given worker 0 as their sole address, so `rerouteTo` is what brings a
    // connection to the wrong worker, not a choice made by the connector.
    RegionAddress first{"127.0.0.1", server.port(0)};
    networks.push_back(std::make_shared<CuttableNetwork>(std::make_shared<EnetConnector>(
        std::map<std::string, RegionAddress>{{"us", first}},
        std::map<std::string, std::vector<RegionAddress>>{{"us", {first}}})));
    w->Service<RoomClient>().SetConnector(networks.back());
    w->LoadScene("Lobby");
    worlds.push_back(std::move(w));
  }
  World& host = *worlds[0];
  World& guest = *worlds[1];
  auto last = Clock::now();
  auto in = [](World& w, auto f) {
    World::Scope scope(w);
    return f();
  };
  auto step = [&](double seconds, const std::function<bool()>& done) {
    const auto end = Clock::now() + std::chrono::milliseconds(static_cast<int>(seconds * 1000));
    while (Clock::now() < end) {
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
      const auto now = Clock::now();
      const float dt = std::chrono::duration<float>(now - last).count();
      last = now;
      for (auto& w : worlds) w->Step(dt);
      if (done()) return true;
    }
    return done();
  };
  auto resuming = [&](World& w) { return in(w, [&] { return w.Service<RoomClient>().resuming(); }); };
  for (auto& w : worlds) in(*w, [] { return Room::ConnectUsingSettings(AppSettings{"scramble", "1", "us"}); });
  ASSERT_TRUE(step(5, [&] { return in(host, [] { return Room::IsConnectedAndReady(); }) && in(guest, [] { return Room::IsConnectedAndReady(); }); }));
  in(host, [] { return Room::CreateRoom("match", RoomOptions{}); });
  ASSERT_TRUE(step(5, [&] { return in(host, [] { return Room::InRoom(); }); }));
  in(guest, [] { return Room::JoinRandomRoom(); });
  ASSERT_TRUE(step(5, [&] { return in(guest, [] { return Room::InRoom(); }); }));
  const std::size_t roomWorker = server.snapshot(0).rooms == 1 ? 0 : 1;
  // With two workers, 1 minus the room's index is the other one: room on 0 gives port 1, room on 1
  // gives port 0.
  const std::uint16_t elsewhere = server.port(1 - roomWorker);

  // Each player's reconnect lands on the worker without the room, which sends it on.
  for (std::size_t who = 0; who < worlds.size(); ++who) {
    SCOPED_TRACE(who);
    World& w = *worlds[who];
    World& other = *worlds[1 - who];
    // Read before the cut, to be compared after the resume.
    const int actor = in(w, [] { return Room::LocalPlayer().actorNumber; });
    // Set before the cut so that the first reconnect to get through after the outage is the one
    // diverted.
    networks[who]->rerouteTo = elsewhere;
    networks[who]->Cut(0.3);
    ASSERT_TRUE(step(0.5, [&] { return resuming(w); }));
    ASSERT_TRUE(step(5, [&] { return !resuming(w); }));
    // The option is emptied when a connection uses it. Were it still set, the player would have
    // resumed directly and the round would have shown nothing about being sent on.
    EXPECT_FALSE(networks[who]->rerouteTo) << "the reconnect went to the other worker";
    EXPECT_TRUE(in(w, [] { return Room::InRoom(); }));
    EXPECT_EQ(in(w, [] { return Room::LocalPlayer().actorNumber; }), actor);
    // A key for each round, "after0" and then "after1", so that the property left by the first
    // round cannot satisfy the wait in the second.
    const std::string key = "after" + std::to_string(who);
    in(other, [&] { Room::SetRoomProperties(Table{{key, Value(1)}}); });
    EXPECT_TRUE(step(3, [&] { return in(w, [&] { return Room::GetRoomProperty(key) != nullptr; }); }));
  }
  // Two players with one reconnect each: two resumes sent on by the worker without the room, and
  // two completed on the worker that has it. Both counters are polled together.
  EXPECT_TRUE(step(2, [&] {
    return server.snapshot(1 - roomWorker).stats.resumesSentOn == 2u && server.snapshot(roomWorker).stats.resumed == 2u;
  }));
  // Being sent on must not count as a refusal on either worker.
  EXPECT_EQ(server.Total().stats.resumesRefused, 0u);
  for (auto& w : worlds) {
    auto& journal = in(*w, [] { return FindObjectOfType<Listener>(); })->journal;
    EXPECT_THAT(journal, Not(Contains(::testing::StartsWith("PlayerLeft"))));
    EXPECT_THAT(journal, Not(Contains(::testing::StartsWith("Disconnected"))));
  }
}

}  // namespace
}  // namespace scramble::net::testing
