// The room client in several worlds on one simulated network: connection and matchmaking, the
// RPC kinds, late joiners, the master client, networked objects, level loads, the server
// clock, the state stream, the operations that only some players may perform, and a server
// that falls silent.

#include "PeerHarness.h"

#include <gmock/gmock.h>

#include <cmath>
#include <cstdint>
#include <map>

namespace scramble::net::testing {
namespace {

using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::Not;

// The scope makes `w` the current world while its service is asked. The reference points into that
// world's live scene, so fetch it again after a level load or a destroy instead of keeping it.
Receiver& ReceiverOf(World& w, int viewId) {
  World::Scope scope(w);
  NetView* v = w.Service<RoomClient>().FindView(viewId);
  EXPECT_NE(v, nullptr) << w.name() << " has no view " << viewId;
  return *v->object().GetComponent<Receiver>();
}

// Only receivers on objects named "Avatar" count, so the round receiver at view 5 never adds to
// the totals. The pointers die with their objects, which is why the tests ask again after a leave
// or a destroy.
std::vector<Receiver*> Avatars(World& w) {
  World::Scope scope(w);
  std::vector<Receiver*> out;
  for (Receiver* r : FindObjectsOfType<Receiver>()) {
    if (r->object().name() == "Avatar") out.push_back(r);
  }
  return out;
}

// Callers pass a fragment of the message, such as "mars". The log keeps growing, so a test that
// expects the same kind of error more than once clears it in between.
bool ErrorLogged(World& w, const std::string& text) { return w.log().Contains(LogLevel::Error, text); }

// ---- connection and matchmaking ---------------------------------------------------------------

using Matchmaking = Peers;

// The state and the notification are checked apart on purpose: `Disconnect` changes the state
// inside the call, while the listener hears of it only when the next frame runs. A game may
// therefore call it from anywhere without its own callback running in the middle of that call.
TEST_F(Matchmaking, ConnectingJoiningTheLobbyAndDisconnectingEachNotify) {
  World& a = AddPeer("a");
  EXPECT_TRUE(In(a, [] { return Room::ConnectUsingSettings(Room::StoredSettings()); }));
  EXPECT_EQ(In(a, [] { return Room::State(); }), ClientState::Connecting);
  ASSERT_TRUE(RunUntil([&] { return ListenerOf(a).Saw("ConnectedToMaster"); }));
  EXPECT_EQ(In(a, [] { return Room::CloudRegion(); }), "us/*");
  In(a, [] { return Room::JoinLobby(); });
  ASSERT_TRUE(RunUntil([&] { return In(a, [] { return Room::InLobby(); }); }));
  In(a, [] { Room::Disconnect(); });
  EXPECT_FALSE(In(a, [] { return Room::IsConnected(); })) << "the state changes at once";
  EXPECT_FALSE(ListenerOf(a).Saw("Disconnected disconnected by this peer")) << "the notification follows";
  Frame();
  EXPECT_THAT(Journal(a), ElementsAre("ConnectedToMaster", "JoinedLobby", "Disconnected disconnected by this peer"));
}

// The failure shows in two ways: the call returns false at once, and one frame later the listener
// gets a disconnect. The exact journal also proves that no "ConnectedToMaster" came before it.
TEST_F(Matchmaking, AnUnknownRegionEndsInADisconnectNotification) {
  World& a = AddPeer("a");
  AppSettings settings = In(a, [] { return Room::StoredSettings(); });
  settings.fixedRegion = "mars";
  EXPECT_FALSE(In(a, [&] { return Room::ConnectUsingSettings(settings); }));
  Frame();
  EXPECT_THAT(Journal(a), ElementsAre("Disconnected no server for the region"));
  EXPECT_TRUE(ErrorLogged(a, "mars"));
}

// Both peers look for a room before either has made one, so both searches must fail and each must
// fall back to a room of its own. A server that matched one searcher with the other's new room
// would give a player count of 2 here.
TEST_F(Matchmaking, TwoPlayersLookingAtTheSameMomentWithNoRoomOpenEachGetTheirOwnRoom) {
  World& a = AddPeer("a");
  World& b = AddPeer("b");
  for (World* w : {&a, &b}) {
    Connect(*w);
    In(*w, [] { return Room::JoinLobby(); });
    // The new room is requested from inside the failure notification, so the client has to be
    // ready for another matchmaking call by the time it notifies. The journal then shows
    // "LeftLobby" after the failure and before "CreatedRoom".
    ListenerOf(*w).onJoinRandomFailed = [](int, const std::string&) {
      Room::CreateRoom("", RoomOptions{true, true, 30, {}});
    };
  }
  // Lets both lobby joins finish first, so the two searches below go out in the same frame with no
  // room open.
  RunFor(0.2);
  In(a, [] { return Room::JoinRandomRoom(); });
  In(b, [] { return Room::JoinRandomRoom(); });
  ASSERT_TRUE(RunUntil([&] { return In(a, [] { return Room::InRoom(); }) && In(b, [] { return Room::InRoom(); }); }));
  RunFor(0.5);
  for (World* w : {&a, &b}) {
    SCOPED_TRACE(w->name());
    EXPECT_THAT(Journal(*w), ElementsAre("ConnectedToMaster", "JoinedLobby", "JoinRandomFailed", "LeftLobby",
                                         "CreatedRoom", "JoinedRoom"));
    EXPECT_EQ(In(*w, [] { return Room::PlayerCount(); }), 1);
    EXPECT_TRUE(In(*w, [] { return Room::IsMasterClient(); }));
  }
  EXPECT_NE(In(a, [] { return Room::RoomName(); }), In(b, [] { return Room::RoomName(); }));
}

// Join numbers are handed out from 1 in the order of joining, so a, b and c are players 1, 2 and
// 3. The last to join is the one questioned: it was not there when the room, the nickname and the
// properties were set, and must still hold them all.
TEST_F(Matchmaking, AJoinerSeesTheRoomItsPropertiesAndThePlayersInJoinOrder) {
  World& a = AddPeer("a");
  World& b = AddPeer("b");
  World& c = AddPeer("c");
  In(a, [] { Room::SetLocalNickname("Ann"); });
  CreateRoom(a, "r", RoomOptions{true, true, 30, Table{{"modes", Value(ByteArray{3, 1, 4, 0, 2})}}});
  // Written after the room exists, unlike the nickname and "modes", which were set before or with
  // its creation. The joiner thus has to receive state of both kinds.
  In(a, [] { Room::SetLocalPlayerProperties(Table{{"elim", Value(false)}, {"s", Value(2)}}); });
  JoinRoom(b);
  JoinRoom(c);
  RunFor(0.2);
  In(c, [&] {
    EXPECT_EQ(Room::RoomName(), "r");
    EXPECT_EQ(Room::MaxPlayers(), 30);
    EXPECT_EQ(*Room::GetRoomProperty("modes"), Value(ByteArray{3, 1, 4, 0, 2}));
    EXPECT_THAT(Room::PlayerList(), ElementsAre(PlayerHandle{1}, PlayerHandle{2}, PlayerHandle{3}));
    EXPECT_EQ(Room::LocalPlayer(), PlayerHandle{3});
    EXPECT_EQ(Room::MasterClient(), PlayerHandle{1});
    EXPECT_EQ(Room::Nickname(PlayerHandle{1}), "Ann");
    EXPECT_EQ(*Room::GetPlayerProperty(PlayerHandle{1}, "s"), Value(2));
  });
  EXPECT_THAT(Journal(a), Contains("PlayerEntered 3"));
}

// A write is applied to the writer's own copy within the call and reaches the others through the
// server. The notification goes to the writer as well and names the changed keys, here "elim s"
// for player 2.
TEST_F(Matchmaking, PropertiesReachEveryPeerAndTheWriterSeesThemAtOnce) {
  World& a = AddPeer("a");
  World& b = AddPeer("b");
  CreateRoom(a, "r");
  JoinRoom(b);
  In(b, [] { Room::SetLocalPlayerProperties(Table{{"elim", Value(false)}, {"s", Value(7)}}); });
  EXPECT_EQ(*In(b, [] { return Room::GetPlayerProperty(PlayerHandle{2}, "s"); }), Value(7));
  RunFor(0.2);
  EXPECT_EQ(*In(a, [] { return Room::GetPlayerProperty(PlayerHandle{2}, "s"); }), Value(7));
  EXPECT_THAT(Journal(a), Contains("PlayerProperties 2 elim s"));
  EXPECT_THAT(Journal(b), Contains("PlayerProperties 2 elim s"));

  // A Null value removes the key everywhere.
  In(b, [] { Room::SetLocalPlayerProperties(Table{{"s", Value()}}); });
  RunFor(0.2);
  // A removed key reads as a null pointer, not as a pointer to a Null value, so callers need a
  // single check for "not set".
  EXPECT_EQ(In(a, [] { return Room::GetPlayerProperty(PlayerHandle{2}, "s"); }), nullptr);
  EXPECT_EQ(In(b, [] { return Room::GetPlayerProperty(PlayerHandle{2}, "s"); }), nullptr);
}

// Closing and hiding are open to every player, opening is reserved to the master. The writer's
// copy changes at once, but the notifications follow the server's order on every peer, so both
// journals must show the same two steps.
TEST_F(Matchmaking, AnyPlayerClosesTheRoomWhichEveryPeerTakesInTheServersOrderAndNoOneJoinsAnyMore) {
  World& a = AddPeer("a");
  World& b = AddPeer("b");
  World& c = AddPeer("c");
  CreateRoom(a, "r");
  JoinRoom(b);
  // b is not the master: it closes and hides all the same, and sees it at once.
  In(b, [] {
    Room::SetOpen(false);
    Room::SetVisible(false);
  });
  EXPECT_FALSE(In(b, [] { return Room::IsOpen() || Room::IsVisible(); }));
  // a has not heard of b's close yet, so its own close below is written in good faith and reaches
  // the server second, when the room is already closed and hidden.
  EXPECT_TRUE(In(a, [] { return Room::IsOpen(); }));
  // The master's own close, a moment later, changes nothing.
  In(a, [] {
    Room::SetOpen(false);
    Room::SetVisible(false);
  });
  RunFor(0.3);
  for (World* w : {&a, &b}) {
    SCOPED_TRACE(w->name());
    EXPECT_FALSE(In(*w, [] { return Room::IsOpen() || Room::IsVisible(); }));
    // Each notification carries the whole pair of flags. `SetOpen(false)` gives "closed visible"
    // and `SetVisible(false)` then gives "closed hidden"; a third entry would mean that a's
    // repeated writes were passed on though they changed nothing.
    std::vector<std::string> flags;
    for (const std::string& e : Journal(*w)) {
      if (e.starts_with("RoomFlags")) flags.push_back(e);
    }
    // b's two writes, each as the server applied it; nothing of a's.
    EXPECT_THAT(flags, ElementsAre("RoomFlags closed visible", "RoomFlags closed hidden"));
  }
  EXPECT_FALSE(ErrorLogged(a, "SetOpen") || ErrorLogged(b, "SetOpen"));
  // The only room on the server is closed and hidden by now, so a random join has nothing to match
  // and must fail.
  Connect(c);
  In(c, [] { return Room::JoinRandomRoom(); });
  ASSERT_TRUE(RunUntil([&] { return ListenerOf(c).Saw("JoinRandomFailed"); }));

  // Opening it again is the master's.
  In(b, [] { Room::SetOpen(true); });
  // The refusal comes from b's own client within the call, before any frame runs, which is why the
  // log can be read straight away.
  EXPECT_TRUE(ErrorLogged(b, "only the master client opens the room"));
  In(a, [] {
    Room::SetOpen(true);
    Room::SetVisible(true);
  });
  RunFor(0.3);
  EXPECT_TRUE(In(b, [] { return Room::IsOpen() && Room::IsVisible(); }));
}

// Each peer changes its name in a window where the name already sent is out of date. If the client
// took the sent name as settled, the others would keep "early" for good.
TEST_F(Matchmaking, ANicknameSetWhileTheConnectionOrAJoinIsOnItsWayReachesEveryPeerTheOwnOneIncluded) {
  // The nickname is set after the Hello went out (before the Welcome) for one peer and while
  // the join is on its way for the other: both must end with it everywhere.
  World& a = AddPeer("a");
  World& b = AddPeer("b");
  In(a, [] {
    Room::SetLocalNickname("early");
    return Room::ConnectUsingSettings(Room::StoredSettings());
  });
  ASSERT_TRUE(RunUntil([&] { return network.stats().datagrams > 0; })) << "the Hello is sent";
  // Without this check the test could pass for the wrong reason: had the Welcome come already, the
  // next nickname would be an ordinary change on an open connection.
  ASSERT_EQ(In(a, [] { return Room::State(); }), ClientState::Connecting) << "no Welcome yet";
  In(a, [] { Room::SetLocalNickname("Ada"); });
  ASSERT_TRUE(RunUntil([&] { return In(a, [] { return Room::IsConnectedAndReady(); }); }));
  In(a, [] { return Room::CreateRoom("r", RoomOptions{}); });
  ASSERT_TRUE(RunUntil([&] { return In(a, [] { return Room::InRoom(); }); }));

  In(b, [] { Room::SetLocalNickname("early"); });
  Connect(b);
  // The join and the new name leave in the same call, so the name changes after the join request
  // was made and before b knows its room or its player number.
  In(b, [] {
    Room::JoinRandomRoom();
    Room::SetLocalNickname("Bo");
  });
  ASSERT_TRUE(RunUntil([&] { return In(b, [] { return Room::InRoom(); }); }));
  RunFor(0.3);
  for (World* w : {&a, &b}) {
    SCOPED_TRACE(w->name());
    EXPECT_EQ(In(*w, [] { return Room::Nickname(PlayerHandle{1}); }), "Ada");
    EXPECT_EQ(In(*w, [] { return Room::Nickname(PlayerHandle{2}); }), "Bo");
  }
  // The server's own list is read too, not only the peers' copies, because peers that agree with
  // each other could still differ from what the server holds.
  const ServerRoom* room = network.Server("us")->FindRoom("r");
  ASSERT_NE(room, nullptr);
  EXPECT_EQ(room->players()[0].nickname, "Ada");
  EXPECT_EQ(room->players()[1].nickname, "Bo");
}

// ---- RPC delivery ---------------------------------------------------------------------------

class RpcDelivery : public Peers {
 protected:
  // The link delays datagrams unevenly and loses one in ten, so an order that holds here does not
  // rest on a quiet network. The fixed seed keeps the run repeatable.
  RpcDelivery() : Peers(Jittery()) {}
  static LocalNetworkSettings Jittery() {
    LocalNetworkSettings s;
    s.seed = 11;
    s.link = LinkSettings{0.04, 0.03, 0.1, 0.05};
    return s;
  }
  /// Three peers in one room, all in the "Game" scene (view 5 is the round receiver).
  void SetUp() override {
    // The order of joining fixes the player numbers: `peers[0]` is 1, `peers[1]` is 2 and
    // `peers[2]` is 3, which is what the "@1" and "@2" at the end of the recorded calls refer to.
    // Everybody loads "Game" after joining, so view 5 exists on all three before a test sends its
    // first call.
    for (const char* n : {"a", "b", "c"}) peers.push_back(&AddPeer(n));
    CreateRoom(*peers[0], "r");
    JoinRoom(*peers[1]);
    JoinRoom(*peers[2]);
    for (World* w : peers) In(*w, [] { Room::LoadLevel("Game"); });
    RunFor(0.5);
  }
  std::vector<World*> peers;
};

// Ten rounds of three senders make 30 calls. The test does not prescribe their order, only that it
// is the same on every peer; a sender that ran its own call early would show a list different from
// the others.
TEST_F(RpcDelivery, AllViaServerCallsFromSeveralSendersArriveInOneOrderOnEveryPeerTheSenderIncluded) {
  for (int round = 0; round < 10; ++round) {
    for (std::size_t i = 0; i < peers.size(); ++i) {
      // The first caller changes every round: a, b, c in round 0, then b, c, a in round 1, then c,
      // a, b in round 2. A fixed calling order could make the lists agree by luck.
      World& w = *peers[(i + round) % peers.size()];
      In(w, [&] {
        NetView* v = w.Service<RoomClient>().FindView(5);
        v->RPC("Finish", RpcTarget::AllViaServer, {Value(round)});
      });
    }
    Frame();
  }
  // Gives the last calls time to get through the losses and delays of this link before the lists
  // are compared.
  RunFor(1.5);
  const auto& first = ReceiverOf(*peers[0], 5).calls;
  ASSERT_EQ(first.size(), 30u);
  for (World* w : peers) EXPECT_EQ(ReceiverOf(*w, 5).calls, first) << w->name();
}

// With `All` the sender runs the call inside `RPC` itself. The second check, after a second of
// frames, expects a single "Go@1" on the sender too, so nothing coming back from the server may
// run it again.
TEST_F(RpcDelivery, AllRunsAtOnceOnTheSenderAndLaterOnTheOthers) {
  World& a = *peers[0];
  In(a, [&] { a.Service<RoomClient>().FindView(5)->RPC("Go", RpcTarget::All, {}); });
  EXPECT_THAT(ReceiverOf(a, 5).calls, ElementsAre("Go@1")) << "before any frame";
  EXPECT_THAT(ReceiverOf(*peers[1], 5).calls, IsEmpty());
  RunFor(1);
  for (World* w : peers) EXPECT_THAT(ReceiverOf(*w, 5).calls, ElementsAre("Go@1")) << w->name();
}

// Only the buffered kind is kept for later joiners. The peer that was there all along records all
// three calls in the order they were made, although they used three different targets.
TEST_F(RpcDelivery, ABufferedRpcReachesAPlayerWhoJoinsLaterAndAnUnbufferedOneDoesNot) {
  World& b = *peers[1];
  In(b, [&] {
    NetView* v = b.Service<RoomClient>().FindView(5);
    v->RPC("Chat", RpcTarget::AllBuffered, {Value("kept")});
    v->RPC("Chat", RpcTarget::All, {Value("passing")});
    v->RPC("Chat", RpcTarget::AllViaServer, {Value("passing too")});
  });
  RunFor(1);
  World& late = AddPeer("late");
  // The scene is loaded before joining so that view 5 already exists when the kept call is
  // delivered. In the lobby there would be no receiver for it.
  In(late, [] { Room::LoadLevel("Game"); });
  Frame();
  JoinRoom(late);
  RunFor(1);
  EXPECT_THAT(ReceiverOf(late, 5).calls, ElementsAre("Chat:kept@2"));
  EXPECT_THAT(ReceiverOf(*peers[0], 5).calls, ElementsAre("Chat:kept@2", "Chat:passing@2", "Chat:passing too@2"));
}

// "Finish" takes an int and is given a string. The kinds are checked where the call would run, so
// each of the three peers logs the error, the sender included, since `All` runs there as well.
TEST_F(RpcDelivery, AnRpcWithArgumentsOfTheWrongKindIsRefusedByTheReceiverAndNotRun) {
  World& a = *peers[0];
  In(a, [&] { a.Service<RoomClient>().FindView(5)->RPC("Finish", RpcTarget::All, {Value("three")}); });
  RunFor(1);
  for (World* w : peers) {
    EXPECT_THAT(ReceiverOf(*w, 5).calls, IsEmpty());
    EXPECT_TRUE(ErrorLogged(*w, "Finish(int) cannot take (string)")) << w->name();
  }
}

TEST_F(RpcDelivery, AnRpcTooLargeForTheWireIsRefusedHereAndTheSenderStaysConnected) {
  // Sent as it was, the server would disconnect the sender for a malformed message.
  World& a = *peers[0];
  In(a, [&] {
    a.Service<RoomClient>().FindView(5)->RPC("Chat", RpcTarget::All, {Value(std::string(5000, 'x'))});
  });
  EXPECT_TRUE(ErrorLogged(a, "RpcRequest not sent"));
  // The size has to be checked before the local run. Otherwise the sender alone would have
  // executed the call and its state would drift away from the others'.
  EXPECT_THAT(ReceiverOf(a, 5).calls, IsEmpty()) << "not run locally either";
  RunFor(1);
  EXPECT_TRUE(In(a, [] { return Room::InRoom(); }));
  EXPECT_THAT(ReceiverOf(*peers[1], 5).calls, IsEmpty());
}

// ---- master client, leaving, networked objects ---------------------------------------------------

using Players = Peers;

// Player 1 leaves and 2 and 3 remain, so 2 becomes master. c is asked as a bystander that neither
// left nor gained the role.
TEST_F(Players, WhenTheMasterLeavesTheLowestJoinNumberTakesOverOnEveryPeer) {
  World& a = AddPeer("a");
  World& b = AddPeer("b");
  World& c = AddPeer("c");
  CreateRoom(a, "r");
  JoinRoom(b);
  JoinRoom(c);
  In(a, [] { return Room::LeaveRoom(); });
  ASSERT_TRUE(RunUntil([&] { return ListenerOf(c).Saw("MasterSwitched 2"); }));
  RunFor(0.2);
  EXPECT_TRUE(In(b, [] { return Room::IsMasterClient(); }));
  EXPECT_FALSE(In(c, [] { return Room::IsMasterClient(); }));
  EXPECT_THAT(In(c, [] { return Room::PlayerList(); }), ElementsAre(PlayerHandle{2}, PlayerHandle{3}));
  EXPECT_THAT(Journal(b), Contains("PlayerLeft 1"));
  EXPECT_THAT(Journal(a), Contains("LeftRoom"));
  // Leaving a room is not a disconnect: the peer falls back to the connected state and is notified
  // of that after "LeftRoom", from where it can look for another room.
  EXPECT_EQ(Journal(a).back(), "ConnectedToMaster");
  EXPECT_EQ(In(c, [] { return Room::Nickname(PlayerHandle{1}); }), In(a, [] { return Room::LocalNickname(); }))
      << "a departed player's last known name is still readable";
}

// Unlike a property write, a handover is not applied early on the caller. `true` only tells that
// the request was accepted for sending; the caller stays master until the server's switch arrives,
// which keeps the role in one order for all peers.
TEST_F(Players, TheMasterHandsItsRoleToAnotherPlayerThroughTheServer) {
  World& a = AddPeer("a");
  World& b = AddPeer("b");
  CreateRoom(a, "r");
  JoinRoom(b);
  EXPECT_TRUE(In(a, [] { return Room::SetMasterClient(PlayerHandle{2}); }));
  EXPECT_TRUE(In(a, [] { return Room::IsMasterClient(); })) << "not before the server says so";
  ASSERT_TRUE(RunUntil([&] { return In(b, [] { return Room::IsMasterClient(); }); }));
  // b may hear of the switch slightly before a does, so a gets a moment before it is asked.
  RunFor(0.1);
  EXPECT_FALSE(In(a, [] { return Room::IsMasterClient(); }));
  EXPECT_THAT(Journal(a), Contains("MasterSwitched 2"));
}

// View id, owner and position must match on every copy, and the owner must be known before `Awake`
// runs, because components decide there whether they drive the object or follow it. b's copy
// reports `mineAtAwake`, the copies on a and c report owner 2.
TEST_F(Players, ANetworkedObjectAppearsOnEveryPeerOwnedByItsCreatorAndVanishesWhenTheCreatorLeaves) {
  World& a = AddPeer("a");
  World& b = AddPeer("b");
  World& c = AddPeer("c");
  CreateRoom(a, "r");
  JoinRoom(b);
  JoinRoom(c);
  Object* mine = In(b, [] { return Room::Instantiate("Avatar", Vector3{1, 2, 3}, Quaternion{1, 0, 0, 0}); });
  ASSERT_NE(mine, nullptr);
  int viewId = In(b, [&] { return mine->GetComponent<NetView>()->viewID(); });
  EXPECT_TRUE(In(b, [&] { return mine->GetComponent<Streamer>()->mineAtAwake; })) << "Awake knows the owner";
  RunFor(0.3);
  for (World* w : {&a, &c}) {
    auto avatars = Avatars(*w);
    ASSERT_EQ(avatars.size(), 1u) << w->name();
    In(*w, [&] {
      NetView* v = avatars[0]->GetComponent<NetView>();
      EXPECT_EQ(v->viewID(), viewId);
      EXPECT_EQ(v->owner(), PlayerHandle{2});
      EXPECT_FALSE(v->isMine());
      EXPECT_EQ(avatars[0]->GetComponent<Streamer>()->ownerAtAwake, 2);
      EXPECT_EQ(avatars[0]->object().position(), (Vector3{1, 2, 3}));
    });
  }
  // The departed player's objects go on the peers that stay and on the one that leaves, so it
  // carries no leftovers into its next room.
  In(b, [] { return Room::LeaveRoom(); });
  RunFor(0.3);
  EXPECT_THAT(Avatars(a), IsEmpty());
  EXPECT_THAT(Avatars(c), IsEmpty());
  EXPECT_THAT(Avatars(b), IsEmpty()) << "leaving the room takes its objects along";
}

// The two avatars differ only in position, at x = 0 and x = 5, so after the first is destroyed the
// position proves that the right one survived on the late joiner.
TEST_F(Players, ALateJoinerGetsTheObjectsAlreadyCreatedAndAnOwnersDestroyRemovesThemEverywhere) {
  World& a = AddPeer("a");
  World& b = AddPeer("b");
  CreateRoom(a, "r");
  Object* first = In(a, [] { return Room::Instantiate("Avatar", Vector3{0, 0, 0}, Quaternion{1, 0, 0, 0}); });
  In(a, [] { return Room::Instantiate("Avatar", Vector3{5, 0, 0}, Quaternion{1, 0, 0, 0}); });
  RunFor(0.2);
  JoinRoom(b);
  RunFor(0.2);
  EXPECT_EQ(Avatars(b).size(), 2u);
  In(a, [&] { Room::Destroy(*first); });
  RunFor(0.3);
  EXPECT_EQ(Avatars(a).size(), 1u);
  ASSERT_EQ(Avatars(b).size(), 1u);
  EXPECT_EQ(In(b, [&] { return Avatars(b)[0]->object().position(); }), (Vector3{5, 0, 0}));
}

// A peer in `frozen` is not stepped, so it sends nothing while its connection stays open. Inactive
// is only a mark: the player is still in the room, and hearing from it again takes the mark away
// without a leave or a join.
TEST_F(Players, APlayerWhoFallsSilentIsInactiveOnTheOthersUntilHeardAgain) {
  World& a = AddPeer("a");
  World& b = AddPeer("b");
  CreateRoom(a, "r");
  JoinRoom(b);
  frozen.push_back(&b);
  ASSERT_TRUE(RunUntil([&] { return In(a, [] { return Room::IsInactive(PlayerHandle{2}); }); }, 10));
  EXPECT_TRUE(In(a, [] { return Room::IsInRoom(PlayerHandle{2}); }));
  frozen.clear();
  ASSERT_TRUE(RunUntil([&] { return !In(a, [] { return Room::IsInactive(PlayerHandle{2}); }); }, 3));
  EXPECT_THAT(Journal(a), Contains("Inactive 2"));
  EXPECT_THAT(Journal(a), Contains("Active 2"));
}

// Being marked inactive costs the master its role, and coming back does not return it: a is player
// 1 again in good standing, yet 2 stays master.
TEST_F(Players, AMasterThatFallsSilentLosesTheRoleOnEveryPeerAndLearnsItInTheServersOrder) {
  World& a = AddPeer("a");
  World& b = AddPeer("b");
  World& c = AddPeer("c");
  CreateRoom(a, "r");
  JoinRoom(b);
  JoinRoom(c);
  frozen.push_back(&a);
  ASSERT_TRUE(RunUntil([&] { return In(b, [] { return Room::IsMasterClient(); }); }, 10));
  EXPECT_TRUE(In(b, [] { return Room::IsInactive(PlayerHandle{1}); }));
  EXPECT_EQ(In(c, [] { return Room::MasterClient(); }), PlayerHandle{2});
  frozen.clear();
  ASSERT_TRUE(RunUntil([&] { return In(a, [] { return Room::MasterClient() == PlayerHandle{2}; }); }, 3));
  EXPECT_FALSE(In(a, [] { return Room::IsMasterClient(); }));
  // The silent player itself is told, in the order everybody else was.
  RunFor(0.5);
  for (World* w : {&a, &b, &c}) {
    SCOPED_TRACE(w->name());
    std::vector<std::string> order;
    // Other entries, such as joins, differ from peer to peer, so only the three that concern the
    // silent master are compared.
    for (const std::string& e : Journal(*w)) {
      if (e == "Inactive 1" || e == "MasterSwitched 2" || e == "Active 1") order.push_back(e);
    }
    EXPECT_THAT(order, ElementsAre("Inactive 1", "MasterSwitched 2", "Active 1"));
  }
}

// The match report skips a room whose revision did not move, so every change of what a peer's
// copy of the room holds must move it: on the peer that made the change at once, on the others
// when the server's update arrives. Traffic that changes nothing in the room leaves it alone.
TEST_F(Players, TheRoomsRevisionMovesWithEveryChangeOfTheRoomOnEveryPeerAndStaysWhileNothingChanges) {
  World& a = AddPeer("a");
  World& b = AddPeer("b");
  World& c = AddPeer("c");
  World& d = AddPeer("d");
  CreateRoom(a, "r");
  JoinRoom(b);
  JoinRoom(c);
  RunFor(0.2);
  // Gives 0 for a peer that is in no room, so the helper can be called at any time.
  auto revision = [&](World& w) {
    const ClientRoom* room = w.Service<RoomClient>().room();
    return room ? room->revision() : 0;
  };
  // A step with an `actor` is run inside that world and must move its revision before any frame. A
  // step without one enters the worlds it needs by itself and only has to show up once the
  // server's update is in.
  struct Step {
    std::string what;
    World* actor;               // whose own copy changes at once (nullptr: none)
    std::function<void()> act;  // run with the actor's world current
    std::function<bool()> done;
  };
  // Turns one question into a condition that holds when a, b and c all answer yes. d is left out
  // since it is in the room for just two of the steps. The question is copied into the result,
  // because the condition is called long after this helper has returned.
  auto everywhere = [&](auto question) {
    return [this, &a, &b, &c, question] {
      for (World* w : {&a, &b, &c}) {
        if (!In(*w, question)) return false;
      }
      return true;
    };
  };
  // The order matters, since steps build on one another: a key is set before it is removed, d
  // joins before it leaves, c falls silent before it is heard again, and the handover comes while
  // a is still master. Moving or dropping a step can leave a later one with nothing to change.
  const std::vector<Step> steps = {
      {"a room property set", &a, [] { Room::SetRoomProperties(Table{{"k", Value(1)}}); },
       everywhere([] { return Room::GetRoomProperty("k") != nullptr; })},
      {"a room property removed", &a, [] { Room::SetRoomProperties(Table{{"k", Value()}}); },
       everywhere([] { return Room::GetRoomProperty("k") == nullptr; })},
      {"a player property set", &b, [] { Room::SetLocalPlayerProperties(Table{{"s", Value(4)}}); },
       everywhere([] { return Room::GetPlayerProperty(PlayerHandle{2}, "s") != nullptr; })},
      {"a nickname", &b, [] { Room::SetLocalNickname("Bea"); },
       everywhere([] { return Room::Nickname(PlayerHandle{2}) == "Bea"; })},
      {"a player joining", nullptr, [this, &d] { JoinRoom(d); },
       everywhere([] { return Room::IsInRoom(PlayerHandle{4}); })},
      {"a player leaving", nullptr, [this, &d] { In(d, [] { return Room::LeaveRoom(); }); },
       everywhere([] { return !Room::IsInRoom(PlayerHandle{4}); })},
      {"a player falling silent", nullptr, [this, &c] { frozen.push_back(&c); },
       [this, &a] { return In(a, [] { return Room::IsInactive(PlayerHandle{3}); }); }},
      {"a player heard again", nullptr, [this] { frozen.clear(); },
       everywhere([] { return !Room::IsInactive(PlayerHandle{3}); })},
      {"the master role handed over", nullptr, [this, &a] { In(a, [] { return Room::SetMasterClient(PlayerHandle{2}); }); },
       everywhere([] { return Room::MasterClient() == PlayerHandle{2}; })},
      {"the room closed", &b, [] { Room::SetOpen(false); }, everywhere([] { return !Room::IsOpen(); })},
      {"the room hidden", &b, [] { Room::SetVisible(false); }, everywhere([] { return !Room::IsVisible(); })},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.what);
    std::map<World*, std::uint64_t> before;
    for (World* w : {&a, &b, &c}) before[w] = revision(*w);
    if (step.actor) {
      In(*step.actor, step.act);
      // Read before any frame has run, so this can only be the actor's own early change, not the
      // server's echo.
      EXPECT_NE(revision(*step.actor), before[step.actor]) << step.actor->name() << ", at once";
    } else {
      step.act();
    }
    ASSERT_TRUE(RunUntil(step.done, 10));
    // The condition for the silent player asks a alone, so b may still be waiting for its update
    // when `RunUntil` returns. This short run lets it arrive.
    RunFor(0.1);
    for (World* w : {&a, &b, &c}) {
      if (w == &c && step.what == "a player falling silent") continue;  // c itself is not stepped
      EXPECT_NE(revision(*w), before[w]) << w->name();
    }
  }

  // Networked objects and their state stream are not the room.
  In(a, [] { return Room::Instantiate("Avatar", Vector3{0, 0, 0}, Quaternion{1, 0, 0, 0}); });
  RunFor(0.3);
  std::map<World*, std::uint64_t> quiet;
  // Taken once the new avatar has reached everybody. The second that follows carries only streamed
  // values and other routine traffic, and the revision must stand still through it.
  for (World* w : {&a, &b, &c}) quiet[w] = revision(*w);
  RunFor(1);
  for (World* w : {&a, &b, &c}) EXPECT_EQ(revision(*w), quiet[w]) << w->name();

  // Leaving and entering again start from a revision never seen before.
  const std::uint64_t inRoom = revision(b);
  In(b, [] { return Room::LeaveRoom(); });
  ASSERT_TRUE(RunUntil([&] { return In(b, [] { return Room::IsConnectedAndReady(); }); }));
  In(b, [] { return Room::CreateRoom("s", RoomOptions{}); });
  ASSERT_TRUE(RunUntil([&] { return In(b, [] { return Room::InRoom(); }); }));
  // Greater, not just different: if the count began anew in each room, a reader that remembers the
  // last revision could take room "s" for an unchanged "r" and skip it.
  EXPECT_GT(revision(b), inRoom);
}

class LossyLink : public Peers {
 protected:
  // The third link value is the share of datagrams lost, here 0.5. At that rate five losses in a
  // row come about once in 32 tries, which a minute of light traffic has a fair chance of meeting.
  LossyLink() : Peers(HalfLost()) {}
  static LocalNetworkSettings HalfLost() {
    LocalNetworkSettings s;
    s.seed = 5;
    s.link = LinkSettings{0.03, 0.01, 0.5, 0};
    return s;
  }
};

// A player must not be taken for silent merely because some of its datagrams were lost. The search
// for "Inactive" covers marks on either player, and the count of 2 shows that nobody was dropped.
TEST_F(LossyLink, AnIdlePlayerOnALinkThatLosesHalfItsDatagramsNeverLooksInactive) {
  World& a = AddPeer("a");
  World& b = AddPeer("b");
  CreateRoom(a, "r");
  JoinRoom(b);
  // Neither peer streams anything: the only traffic is the clock and the keep-alive.
  RunFor(60);
  for (World* w : {&a, &b}) {
    SCOPED_TRACE(w->name());
    EXPECT_THAT(Journal(*w), Not(Contains(HasSubstr("Inactive"))));
    EXPECT_TRUE(In(*w, [] { return Room::InRoom() && Room::PlayerCount() == 2; }));
  }
}

// ---- a silent server ----------------------------------------------------------------------------

/// Welcomes every client and answers its keep-alives until it hangs.
class HangingServer : public ServerHandler {
 public:
  explicit HangingServer(ServerLink& link) : link_(link) {}
  // Once set, incoming messages are neither answered nor recorded, but the connection stays open.
  // The client therefore gets no sign of the failure other than the silence.
  bool hung = false;
  // Taken from the latest message heard, so `Send` has somewhere to go only after the client has
  // spoken for the first time.
  ConnectionId client = kNoConnection;
  std::vector<std::uint8_t> ops;  // of every message it heard
  void OnConnected(ConnectionId, double) override {}
  void OnReceived(ConnectionId id, Channel, ByteSpan bytes, double now) override {
    // The empty check has to come before `bytes[0]`, the byte that holds the message's `Op`.
    if (hung || bytes.empty()) return;
    client = id;
    ops.push_back(bytes[0]);
    // Only these two kinds get an answer. Every other request, such as one for a room, is noted in
    // `ops` and left open, which is what the join time-out tests rely on.
    if (bytes[0] == static_cast<std::uint8_t>(Op::Hello)) {
      link_.Send(id, Channel::Reliable, Encode(Welcome{kProtocolVersion, "us", now}));
    } else if (bytes[0] == static_cast<std::uint8_t>(Op::KeepAlive)) {
      link_.Send(id, Channel::Reliable, Encode(KeepAliveReply{}));
    }
  }
  void OnDisconnected(ConnectionId, double) override {}
  void Tick(double) override {}
  template <class M>
  void Send(const M& m) {
    link_.Send(client, Channel::Reliable, Encode(m));
  }

 private:
  ServerLink& link_;
};

TEST(ServerSilence, AClientEndsTheConnectionWithTheTimeoutCauseOnceItsServerHasBeenSilentThatLong) {
  LocalNetwork network;
  // The network owns the handler it builds here; the test keeps a plain pointer so that it can
  // make the server hang later. The pointer is good for as long as the network lives.
  auto* server = static_cast<HangingServer*>(
      &network.AddHost("us", [](ServerLink& l) { return std::make_unique<HangingServer>(l); }));
  WorldSettings ws;
  ws.name = "peer";
  auto content = std::make_shared<Content>();
  content->AddScene("Lobby", [] { Object::Create("listener").AddComponent<Listener>(); });
  ws.content = content;
  World world(std::move(ws));
  RoomClient& client = world.Service<RoomClient>();
  // The network is a local object, so the shared pointer gets a deleter that does nothing. With
  // the default one the client would try to delete an object on the stack.
  client.SetConnector(std::shared_ptr<ClientConnector>(&network, [](ClientConnector*) {}));
  // The session runs on a clock of the test's, which moves a quarter of a second a frame.
  double now = 0;
  client.SetClock([&] { return now; });
  client.SetServerTimeout(6);
  world.LoadScene("Lobby");
  // The clock moves before each step, so one second takes four frames and the minute below takes
  // 240. The world's own frame time stays at 1/60 s, apart from the session's clock.
  auto runFor = [&](double seconds) {
    for (double end = now + seconds; now < end;) {
      now += 0.25;
      world.Step(1.0f / 60);
    }
  };
  World::Scope scope(world);
  ASSERT_TRUE(Room::ConnectUsingSettings(AppSettings{"scramble", "1", "us"}));
  runFor(1);
  ASSERT_TRUE(Room::IsConnectedAndReady());
  // A server that answers the keep-alives keeps the connection up however long it lasts.
  runFor(60);
  ASSERT_TRUE(Room::IsConnected());
  // It hangs: the client holds on for the whole time-out, then ends the link itself.
  server->hung = true;
  // 5 s of silence is under the limit of 6 s, so the link must still be up; the 3 s after that
  // bring it to 8 s, past the limit.
  runFor(5);
  EXPECT_TRUE(Room::IsConnected());
  runFor(3);
  EXPECT_FALSE(Room::IsConnected());
  EXPECT_EQ(client.state(), ClientState::Disconnected);
  Listener* l = FindObjectOfType<Listener>();
  ASSERT_NE(l, nullptr);
  // The cause in the notification matters, not just the fact: the game has to be able to tell a
  // silent server from a disconnect of its own.
  EXPECT_TRUE(l->Saw("Disconnected " + std::string(DisconnectCauseName(DisconnectCause::ServerTimeout))))
      << ::testing::PrintToString(l->journal);
}

// ---- level load --------------------------------------------------------------------------------

using LevelLoad = Peers;

// a sends "go", "first", "map", "second" in one frame. b's lobby handles "go" and starts the load;
// the other three must wait for the new scene. So the new listener sees only "map", and the round
// receiver sees both chats in order.
TEST_F(LevelLoad, MessagesThatArriveDuringALevelLoadReachTheNewScenesReceiversInOrder) {
  World& a = AddPeer("a");
  World& b = AddPeer("b");
  CreateRoom(a, "r");
  JoinRoom(b);
  // b's lobby listener starts the round scene on the first property change; what a sends
  // right after arrives in the same frame and must reach the round scene, not the lobby.
  struct Starter : public Component, public RoomCallbacks {
    // The flag keeps the load to a single one, even if another property change should reach this
    // component before its scene is gone.
    void OnRoomPropertiesUpdate(const Table&) override {
      if (!started) Room::LoadLevel("Game");
      started = true;
    }
    bool started = false;
  };
  In(b, [] { Object::Create("starter").AddComponent<Starter>(); });
  // The sender must be in "Game" already, as it sends through its own view 5.
  In(a, [] { Room::LoadLevel("Game"); });
  RunFor(0.2);
  In(a, [&] {
    Room::SetRoomProperties(Table{{"go", Value(true)}});
    NetView* round = a.Service<RoomClient>().FindView(5);
    round->RPC("Chat", RpcTarget::AllViaServer, {Value("first")});
    Room::SetRoomProperties(Table{{"map", Value(3)}});
    round->RPC("Chat", RpcTarget::AllViaServer, {Value("second")});
  });
  RunFor(0.5);
  EXPECT_EQ(In(b, [] { return SceneManager::GetActiveScene().name; }), "Game");
  EXPECT_THAT(ReceiverOf(b, 5).calls, ElementsAre("Chat:first@1", "Chat:second@1"));
  EXPECT_THAT(Journal(b), ElementsAre("RoomProperties map")) << "the new scene's listener got the held change";
  // This error would mean that a chat was delivered while the lobby, which has no view 5, was
  // still the scene.
  EXPECT_FALSE(ErrorLogged(b, "no receiver"));
}

// Messages are held until a new scene is there to take them. For a scene that does not exist that
// moment never comes, so holding must not begin, or the peer would go deaf to its room.
TEST_F(LevelLoad, ALevelLoadOfAnUnknownSceneHoldsNothing) {
  World& a = AddPeer("a");
  CreateRoom(a, "r");
  In(a, [] { Room::LoadLevel("Nowhere"); });
  EXPECT_FALSE(a.Service<RoomClient>().holding());
}

// ---- server time -------------------------------------------------------------------------------

class Clock : public Peers {
 protected:
  // The second link value is the jitter, 0.02 s, and it is the same figure that bounds the clock
  // error in the test below.
  Clock() : Peers(Jittery()) {}
  static LocalNetworkSettings Jittery() {
    LocalNetworkSettings s;
    s.seed = 5;
    s.link = LinkSettings{0.05, 0.02, 0.05, 0};
    return s;
  }
};

TEST_F(Clock, ServerTimeAgreesAcrossPeersWithinTheJitterAndAdvancesSmoothly) {
  std::vector<World*> peers;
  for (const char* n : {"a", "b", "c", "d"}) peers.push_back(&AddPeer(n));
  for (World* w : peers) Connect(*w);
  // Gives every client a few seconds to settle its estimate of the server's time before the error
  // is measured.
  RunFor(3);
  double worst = 0, worstAgainstServer = 0;
  for (int sample = 0; sample < 120; ++sample) {
    Frame();
    // All four clocks are read between the same two frames, so the spread between the lowest and
    // the highest is pure disagreement. The worst of 120 frames counts, so a single jump in any of
    // them fails the test.
    std::vector<double> t;
    for (World* w : peers) t.push_back(In(*w, [] { return Room::Time(); }));
    auto [lo, hi] = std::minmax_element(t.begin(), t.end());
    worst = std::max(worst, *hi - *lo);
    for (double x : t) worstAgainstServer = std::max(worstAgainstServer, std::abs(x - network.now()));
  }
  EXPECT_LT(worst, 0.02) << "peers agree within the link's jitter";
  EXPECT_LT(worstAgainstServer, 0.02);
  double before = In(*peers[0], [] { return Room::Time(); });
  RunFor(1);
  double after = In(*peers[0], [] { return Room::Time(); });
  // Agreement alone would not show a clock that stands still or leaps along with the others, so
  // its rate is checked too: one second must read as 0.97 to 1.03.
  EXPECT_NEAR(after - before, 1.0, 0.03);
}

// ---- the state stream ---------------------------------------------------------------------------

using StateStream = Peers;

// The value changes every frame, but the owner writes ten times a second. 120 frames are two
// seconds, hence about 20 values out of 120, and the bounds 18 to 21 allow for where the ticks
// fall.
TEST_F(StateStream, TheOwnerWritesAtTheSerializationRateAndTheOthersReadEveryValueInOrder) {
  World& a = AddPeer("a");
  World& b = AddPeer("b");
  CreateRoom(a, "r");
  JoinRoom(b);
  Object* avatar = In(a, [] { return Room::Instantiate("Avatar", Vector3{}, Quaternion{1, 0, 0, 0}); });
  RunFor(0.3);
  for (int i = 1; i <= 120; ++i) {
    In(a, [&] { avatar->GetComponent<Streamer>()->value = static_cast<float>(i); });
    Frame();
  }
  RunFor(0.3);
  auto remote = Avatars(b);
  ASSERT_EQ(remote.size(), 1u);
  const auto& read = In(b, [&] { return remote[0]->GetComponent<Streamer>()->read; });
  // Leaves out the 0 streamed before the loop and the 120 that repeats after it, so only writes
  // made during the two seconds are counted.
  auto during = std::count_if(read.begin(), read.end(), [](float v) { return v > 0 && v < 120; });
  EXPECT_GE(during, 18) << "10 per second over two seconds";
  EXPECT_LE(during, 21);
  EXPECT_TRUE(std::is_sorted(read.begin(), read.end()));
  EXPECT_TRUE(In(a, [&] { return avatar->GetComponent<Streamer>()->read.empty(); })) << "the owner reads nothing";
}

TEST_F(StateStream, StreamComponentsAddedToOrReplacedOnAnObjectTakePartFromTheNextTickOnBothSides) {
  World& a = AddPeer("a");
  World& b = AddPeer("b");
  CreateRoom(a, "r");
  JoinRoom(b);
  Object* avatar = In(a, [] { return Room::Instantiate("Avatar", Vector3{}, Quaternion{1, 0, 0, 0}); });
  In(a, [&] { avatar->GetComponent<Streamer>()->value = 1; });
  RunFor(0.5);
  auto remote = Avatars(b);
  ASSERT_EQ(remote.size(), 1u);
  Object* copy = &remote[0]->object();
  // Makes sure that the plain case works before the components are changed, so a later failure can
  // be blamed on the change.
  ASSERT_EQ(In(b, [&] { return copy->GetComponent<Streamer>()->read.back(); }), 1.0f);

  // A second streamer on both copies: the stream carries two values, each read by its own.
  In(a, [&] { avatar->AddComponent<Streamer>().value = 2; });
  In(b, [&] { copy->AddComponent<Streamer>(); });
  RunFor(0.5);
  In(b, [&] {
    const auto streamers = copy->GetComponents<Streamer>();
    ASSERT_EQ(streamers.size(), 2u);
    ASSERT_FALSE(streamers[1]->read.empty());
    // Values meet their streamers in component order, so the added streamer must not disturb the
    // first one, which still reads 1.
    EXPECT_EQ(streamers[0]->read.back(), 1.0f);
    EXPECT_EQ(streamers[1]->read.back(), 2.0f);
  });

  // The first one replaced by a new one on both copies, so the objects have as many components
  // as before: the new one writes and reads, the old one is never called again.
  In(a, [&] {
    scramble::Destroy(avatar->GetComponents<Streamer>()[0]);
    avatar->AddComponent<Streamer>().value = 3;
  });
  // The copy gets the same replacement as the original. Both sides then hold the streamer of 2
  // followed by the new one, and the values go on matching by position.
  In(b, [&] {
    scramble::Destroy(copy->GetComponents<Streamer>()[0]);
    copy->AddComponent<Streamer>();
  });
  // The frame lets the destroyed streamers go before the components are counted. From here on the
  // count must not move.
  Frame();
  const std::size_t componentsBefore = In(b, [&] { return copy->componentCount(); });
  RunFor(0.5);
  In(b, [&] {
    EXPECT_EQ(copy->componentCount(), componentsBefore);
    // With the old first streamer gone, the one that reads 2 has moved up to index 0 and the
    // replacement, which reads 3, is at index 1.
    const auto streamers = copy->GetComponents<Streamer>();
    ASSERT_EQ(streamers.size(), 2u);
    ASSERT_FALSE(streamers[1]->read.empty()) << "the new streamer reads";
    EXPECT_EQ(streamers[0]->read.back(), 2.0f);
    EXPECT_EQ(streamers[1]->read.back(), 3.0f);
  });
}

// ---- forbidden operations ------------------------------------------------------------------------

using Forbidden = Peers;

// b is neither master nor owner of the avatar. Each call must be refused with an error on b, and
// the checks at the end show that the room, the avatars and the receivers are as they were on both
// peers.
TEST_F(Forbidden, OperationsReservedToTheMasterOrTheOwnerAreRefusedAndChangeNothingAnywhere) {
  World& a = AddPeer("a");
  World& b = AddPeer("b");
  CreateRoom(a, "r", RoomOptions{true, true, 30, Table{{"modes", Value(ByteArray{1})}}});
  JoinRoom(b);
  Object* aAvatar = In(a, [] { return Room::Instantiate("Avatar", Vector3{}, Quaternion{1, 0, 0, 0}); });
  int aView = In(a, [&] { return aAvatar->GetComponent<NetView>()->viewID(); });
  RunFor(0.3);
  // `call` is run with b's world current, and `error` is the part of the message that must appear
  // in b's log.
  struct Case {
    const char* what;
    std::function<void()> call;
    const char* error;
  };
  const Case cases[] = {
      {"set room properties", [] { Room::SetRoomProperties(Table{{"modes", Value(ByteArray{2})}}); },
       "only the master client sets room properties"},
      {"hand over the master role", [] { Room::SetMasterClient(PlayerHandle{2}); },
       "only the master client hands the role over"},
      {"destroy all", [] { Room::DestroyAll(); }, "only the master client destroys all"},
      {"destroy another's object",
       [&] { Room::Destroy(Avatars(b)[0]->object()); }, "belongs to player 1"},
      {"an RPC on another's object",
       [&] { Avatars(b)[0]->GetComponent<NetView>()->RPC("Go", RpcTarget::All, {}); },
       "only the owner of a networked object"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Cleared for every case so that the error of an earlier call cannot stand in for a missing
    // one.
    b.log().Clear();
    In(b, c.call);
    EXPECT_TRUE(ErrorLogged(b, c.error));
    // If a request had gone out all the same, this gives it time to reach the server and a, where
    // the final checks would see its effect.
    RunFor(0.2);
  }
  EXPECT_TRUE(In(a, [] { return Room::IsOpen() && Room::IsVisible() && Room::IsMasterClient(); }));
  EXPECT_TRUE(In(b, [] { return Room::IsOpen() && Room::IsVisible(); }));
  EXPECT_EQ(*In(b, [] { return Room::GetRoomProperty("modes"); }), Value(ByteArray{1}));
  EXPECT_EQ(Avatars(a).size(), 1u);
  EXPECT_EQ(Avatars(b).size(), 1u);
  EXPECT_THAT(ReceiverOf(a, aView).calls, IsEmpty());
  // b's client stops the calls itself, so nothing gets as far as a refusal that a would log.
  EXPECT_FALSE(a.log().Contains(LogLevel::Error, "refused"));
}

// The handover is not applied early, so a's own master check still passes for the write that
// follows in the same call. The server takes the two in order: the role moves to 2 first, and the
// property then comes from a player who is no longer master.
TEST_F(Forbidden, AWriteThatTheServerRefusesAfterTheRoleMovedIsReportedAsErrorInfo) {
  World& a = AddPeer("a");
  World& b = AddPeer("b");
  CreateRoom(a, "r");
  JoinRoom(b);
  // a still believes it is master when it writes: the server knows better.
  In(a, [] {
    Room::SetMasterClient(PlayerHandle{2});
    Room::SetRoomProperties(Table{{"late", Value(1)}});
  });
  RunFor(0.3);
  EXPECT_THAT(Journal(a), Contains(HasSubstr("ErrorInfo SetRoomProperties refused by the server: not the master client")));
  EXPECT_EQ(In(b, [] { return Room::GetRoomProperty("late"); }), nullptr);
  EXPECT_TRUE(In(a, [] { return Room::IsConnected(); })) << "a refusal is not a disconnect";
}

/// A peer of a server that welcomes and answers keep-alives, and answers a request for a room
/// only when the test has it send something; the peer's join time-out is 3 s.
struct PeerOfAHangingServer {
  // `ASSERT_` macros return from the function and cannot be used in a constructor, so the result
  // of connecting is kept in `connected` for the test to check. The second of running at the end
  // lets the Welcome arrive.
  PeerOfAHangingServer()
      : server(static_cast<HangingServer*>(
            &network.AddHost("us", [](ServerLink& l) { return std::make_unique<HangingServer>(l); }))),
        world(Settings()),
        scope(world) {
    RoomClient& client = world.Service<RoomClient>();
    client.SetConnector(std::shared_ptr<ClientConnector>(&network, [](ClientConnector*) {}));
    client.SetClock([this] { return now; });
    world.LoadScene("Lobby");
    AppSettings settings{"scramble", "1", "us"};
    settings.joinTimeout = 3;
    connected = Room::ConnectUsingSettings(settings);
    RunFor(1);
  }
  static WorldSettings Settings() {
    WorldSettings ws;
    ws.name = "peer";
    auto content = std::make_shared<Content>();
    content->AddScene("Lobby", [] { Object::Create("listener").AddComponent<Listener>(); });
    ws.content = content;
    return ws;
  }
  // Moves the session's clock a quarter of a second per frame, so 3.5 s, just over the join
  // time-out of 3 s, take 14 frames.
  void RunFor(double seconds) {
    for (double end = now + seconds; now < end;) {
      now += 0.25;
      world.Step(1.0f / 60);
    }
  }
  // Returns the listener's live list, not a copy: a reference taken once at the start of a test
  // keeps showing entries added later.
  const std::vector<std::string>& journal() { return FindObjectOfType<Listener>()->journal; }
  // Counts entries equal to `kind` as a whole, so entries that carry further text after it are not
  // included.
  std::size_t Count(const std::string& kind) {
    return static_cast<std::size_t>(std::count(journal().begin(), journal().end(), kind));
  }
  std::size_t Heard(Op op) const { return static_cast<std::size_t>(std::count(server->ops.begin(), server->ops.end(), static_cast<std::uint8_t>(op))); }

  // Members are built in this order and destroyed in reverse, so it must stay: `server` comes out
  // of `network`, the client in `world` uses both `network` and `now`, and `scope` has to end
  // before its world does.
  LocalNetwork network;
  HangingServer* server;
  double now = 0;
  World world;
  World::Scope scope;
  bool connected = false;
};

// A join without an answer must not leave the player waiting for ever: after 3 s it fails with the
// notification of its own kind, and the connection stays usable for the next attempt.
TEST(ServerSilence, AJoinWhoseRoomNeverComesFailsInTimeAndARoomComingLaterIsLeft) {
  PeerOfAHangingServer peer;
  ASSERT_TRUE(peer.connected);
  ASSERT_TRUE(Room::IsConnectedAndReady());
  auto runFor = [&](double seconds) { peer.RunFor(seconds); };
  auto* server = peer.server;
  const auto& journal = peer.journal();
  for (const char* kind : {"JoinRandomFailed", "CreateRoomFailed"}) {
    SCOPED_TRACE(kind);
    const auto before = std::count(journal.begin(), journal.end(), std::string(kind));
    ASSERT_TRUE(std::string(kind) == "JoinRandomFailed" ? Room::JoinRandomRoom() : Room::CreateRoom("mine", RoomOptions{}));
    // 2.5 s is short of the 3 s limit, and the further second makes 3.5 s, past it. The count is
    // compared with the one from before the request and must grow by exactly one.
    runFor(2.5);
    EXPECT_EQ(std::count(journal.begin(), journal.end(), std::string(kind)), before) << "still waiting";
    runFor(1);
    EXPECT_EQ(std::count(journal.begin(), journal.end(), std::string(kind)), before + 1);
    EXPECT_TRUE(Room::IsConnectedAndReady()) << "back where it was, and still connected";
    EXPECT_FALSE(Room::InRoom());
  }
  // The room comes after all: the client leaves it without a word to the game.
  JoinedRoom late;
  late.name = "mine";
  late.maxPlayers = 4;
  late.localActor = 1;
  late.master = 1;
  late.players.push_back(PlayerInfo{1, "peer", false, {}});
  server->Send(late);
  runFor(1);
  EXPECT_FALSE(Room::InRoom());
  // Ignoring the late room would not be enough, since the server counts the player as in it.
  // Exactly one LeaveRoom must have been sent, and the game hears nothing of it.
  EXPECT_EQ(std::count(server->ops.begin(), server->ops.end(), static_cast<std::uint8_t>(Op::LeaveRoom)), 1);
}

// Two requests are open on the server's side while the client waits for only one. The first answer
// to come belongs to the join that timed out, so taking it for the second would put the player in
// the wrong room or fail a join that is still under way.
TEST(ServerSilence, TheLateAnswerOfAJoinThatTimedOutIsNotTakenForTheAnswerOfTheNextJoin) {
  auto room = [](const std::string& name) {
    JoinedRoom j;
    j.name = name;
    j.maxPlayers = 4;
    j.localActor = 1;
    j.master = 1;
    j.players.push_back(PlayerInfo{1, "peer", false, {}});
    return j;
  };
  // The late answer (a room, or a failure) comes while a join by name is on its way.
  for (bool lateRoom : {true, false}) {
    SCOPED_TRACE(lateRoom ? "a late room" : "a late failure");
    // A new peer for each pass starts with an empty journal and an empty `ops`, so the counts
    // below can be plain numbers.
    PeerOfAHangingServer peer;
    ASSERT_TRUE(peer.connected);
    ASSERT_TRUE(Room::JoinRandomRoom());
    peer.RunFor(3.5);
    ASSERT_EQ(peer.Count("JoinRandomFailed"), 1u);

    // The join by name is answered 1 s after it is made and given another 0.5 s, 1.5 s in all.
    // That is well within its own limit of 3 s, so a failure seen here could not be its time-out.
    ASSERT_TRUE(Room::JoinRoom("friends"));
    peer.RunFor(0.5);
    if (lateRoom) {
      peer.server->Send(room("stale"));
    } else {
      peer.server->Send(JoinRandomFailed{Reason::NoMatchingRoom, "no room"});
    }
    peer.RunFor(0.5);
    EXPECT_FALSE(Room::InRoom());
    EXPECT_EQ(peer.Count("JoinRoomFailed"), 0u) << "the join by name still waits for its own answer";
    EXPECT_EQ(peer.Count("JoinRandomFailed"), 1u);
    // A stale room has to be left, because the server has put the player in it. A stale failure
    // leaves nothing behind, so no LeaveRoom may be sent for it.
    EXPECT_EQ(peer.Heard(Op::LeaveRoom), lateRoom ? 1u : 0u);

    // The proper answer comes second and must still be accepted: dropping the stale one may not
    // use up the wait for this one.
    peer.server->Send(room("friends"));
    peer.RunFor(0.5);
    ASSERT_TRUE(Room::InRoom());
    EXPECT_EQ(Room::RoomName(), "friends");
  }
}

}  // namespace
}  // namespace scramble::net::testing
