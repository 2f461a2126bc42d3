// A peer whose link dies in the middle of a match takes its place back over a new connection:
// the game sees no leave and no join, nothing sent either way is lost, and a peer that comes
// back too late is out as before.

#include "PeerHarness.h"

#include <gmock/gmock.h>

namespace scramble::net::testing {
namespace {

using ::testing::Contains;
using ::testing::IsEmpty;
using ::testing::Not;

/// The network as one peer's device reaches it: while offline, no connection can be opened.
class Device : public ClientConnector {
 public:
  explicit Device(LocalNetwork& network) : network_(network) {}
  double offlineUntil = 0;
  std::unique_ptr<ClientConnection> Connect(std::string_view region, std::string& error) override {
    if (network_.now() < offlineUntil) {
      error = "no network";
      return nullptr;
    }
    return network_.Connect(region, error);
  }

 private:
  LocalNetwork& network_;
};

std::vector<Receiver*> Avatars(World& w) {
  World::Scope scope(w);
  std::vector<Receiver*> out;
  for (Receiver* r : FindObjectsOfType<Receiver>()) {
    if (r->object().name() == "Avatar") out.push_back(r);
  }
  return out;
}

Receiver& ReceiverOfScene(World& w) {
  World::Scope scope(w);
  return *w.Service<RoomClient>().FindView(5)->object().GetComponent<Receiver>();
}

class Resuming : public Peers {
 protected:
  Resuming() {
    ServerSettings quick;
    quick.inactiveAfter = 3;
    quick.dropAfter = 6;
    network.AddRegion("quick", quick);
  }
  /// A peer on a device of its own, connecting to `region`.
  World& AddDevicePeer(const std::string& name, const std::string& region = "us") {
    World& w = AddPeer(name);
    auto device = std::make_shared<Device>(network);
    devices[&w] = device;
    RoomClient& client = w.Service<RoomClient>();
    client.SetConnector(device);
    AppSettings app = client.storedSettings();
    app.fixedRegion = region;
    client.SetStoredSettings(app);
    return w;
  }
  std::map<World*, std::shared_ptr<Device>> devices;
};

TEST_F(Resuming, APeerCutForTwoSecondsKeepsItsAvatarAndMissesNothingEitherWay) {
  World& a = AddDevicePeer("a");
  World& b = AddDevicePeer("b");
  CreateRoom(a, "r");
  In(a, [] { Room::LoadLevel("Game"); });
  JoinRoom(b);
  In(b, [] { Room::LoadLevel("Game"); });
  RunFor(0.3);
  Object* mine = In(b, [] { return Room::Instantiate("Avatar", Vector3{1, 2, 3}, Quaternion{1, 0, 0, 0}); });
  ASSERT_NE(mine, nullptr);
  const int viewId = In(b, [&] { return mine->GetComponent<NetView>()->viewID(); });
  RunFor(0.5);
  auto before = Avatars(a);
  ASSERT_EQ(before.size(), 1u);
  Journal(a).clear();
  Journal(b).clear();

  // b's link dies: its connection is severed (the server hears of it at once), and its device
  // is offline for two seconds. Both sides go on writing meanwhile.
  const ConnectionId bConnection = network.connections().back();
  devices[&b]->offlineUntil = network.now() + 2;
  network.Sever(bConnection);
  In(a, [] { Room::SetRoomProperties(Table{{"k", Value(1)}}); });
  In(a, [&] { a.Service<RoomClient>().FindView(5)->RPC("Chat", RpcTarget::AllViaServer, {Value("while away")}); });
  RunFor(0.5);
  EXPECT_TRUE(In(b, [] { return Room::InRoom(); })) << "the game still sees its room";
  EXPECT_TRUE(In(b, [&] { return b.Service<RoomClient>().resuming(); }));
  In(b, [] { Room::SetLocalPlayerProperties(Table{{"p", Value(7)}}); });
  In(b, [&] { mine->GetComponent<NetView>()->RPC("Chat", RpcTarget::All, {Value("from the gap")}); });
  In(b, [&] { mine->GetComponent<Streamer>()->value = 42; });
  RunFor(3);

  EXPECT_FALSE(In(b, [&] { return b.Service<RoomClient>().resuming(); }));
  // No leave and no join anywhere; the mark came and went.
  EXPECT_THAT(Journal(a), Not(Contains("PlayerLeft 2")));
  EXPECT_THAT(Journal(a), Not(Contains("PlayerEntered 2")));
  EXPECT_THAT(Journal(a), Contains("Inactive 2"));
  EXPECT_THAT(Journal(a), Contains("Active 2"));
  EXPECT_THAT(Journal(b), Not(Contains(::testing::StartsWith("Disconnected"))));
  EXPECT_THAT(Journal(b), Not(Contains("LeftRoom")));
  EXPECT_THAT(Journal(b), Not(Contains("JoinedRoom")));
  EXPECT_THAT(Journal(b), Contains("Active 2")) << "it reads its own mark going away";
  // The same avatar on the other peer, under the same view, streaming again.
  auto after = Avatars(a);
  ASSERT_EQ(after.size(), 1u);
  EXPECT_EQ(after[0], before[0]);
  EXPECT_EQ(In(a, [&] { return after[0]->GetComponent<NetView>()->viewID(); }), viewId);
  std::vector<float> read = In(a, [&] { return after[0]->GetComponent<Streamer>()->read; });
  ASSERT_FALSE(read.empty());
  EXPECT_EQ(read.back(), 42);
  // What went each way while the link was down arrived.
  const Value* k = In(b, [] { return Room::GetRoomProperty("k"); });
  ASSERT_NE(k, nullptr);
  EXPECT_EQ(k->Get<int>(), 1);
  EXPECT_THAT(ReceiverOfScene(b).calls, Contains("Chat:while away@1"));
  const Value* p = In(a, [] { return Room::GetPlayerProperty(PlayerHandle{2}, "p"); });
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p->Get<int>(), 7);
  EXPECT_THAT(after[0]->calls, Contains("Chat:from the gap@2"));
  EXPECT_EQ(In(b, [] { return Room::LocalPlayer().actorNumber; }), 2);
}

TEST_F(Resuming, APeerBackAfterItsDropTimeIsRefusedAndOutOnEveryPeer) {
  World& a = AddDevicePeer("a", "quick");
  World& b = AddDevicePeer("b", "quick");
  CreateRoom(a, "r");
  JoinRoom(b);
  RunFor(0.5);
  devices[&b]->offlineUntil = network.now() + 8;
  network.Sever(network.connections().back());
  RunFor(10);
  EXPECT_THAT(Journal(a), Contains("PlayerLeft 2"));
  EXPECT_FALSE(In(b, [] { return Room::InRoom(); }));
  EXPECT_THAT(Journal(b), Contains(::testing::StartsWith("Disconnected")));
  EXPECT_TRUE(b.log().Contains(LogLevel::Error, "cannot take the player's place back"));
  EXPECT_EQ(network.Server("quick")->stats().resumesRefused, 1u);
}

}  // namespace
}  // namespace scramble::net::testing
