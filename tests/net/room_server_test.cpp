// The room server core: rooms and matchmaking, the master client, properties, RPC delivery and
// the late-joiner cache, views, the batched state stream, inactivity, and what it refuses.

#include "ServerHarness.h"

#include <gmock/gmock.h>

namespace scramble::net::testing {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// Packs a list of values into the form that RPC requests and stream entries carry; tests run
// Unpack on the relayed side, so they compare values and not packed bytes.
PackedValues Args(ValueList values) { return Pack(values); }

// ---- rooms and matchmaking -------------------------------------------------------------------

ServerSettings SmallRoomProperties() {
  // Starts from the default settings and lowers just the room property limit to 8192 bytes, so a
  // table of a few strings can go over it.
  ServerSettings s;
  s.maxRoomPropertyBytes = 8 * 1024;
  return s;
}

// Runs the room tests under the lowered property limit; the settings have to go through the
// constructor because the fixture hands them to ServerTest when it is built.
class Rooms : public ServerTest {
 protected:
  Rooms() : ServerTest(SmallRoomProperties()) {}
};

// Covers what each side learns when a room fills: the creator its own place, a joiner the full
// snapshot, and those already inside one PlayerEntered per newcomer.
TEST_F(Rooms, CreatorIsMasterAndJoinersGetAscendingJoinNumbersAndTheSortedPlayerList) {
  ConnectionId a = Connect("a");
  Send(a, CreateRoom{"r", true, true, 4, Table{{"modes", Value(ByteArray{1, 2, 3, 4, 5})}}});
  auto created = Take(a);
  // RoomCreated comes before JoinedRoom, and the next lines read the two by position, so the count
  // has to be checked first.
  ASSERT_EQ(created.size(), 2u);
  EXPECT_EQ(std::get<RoomCreated>(created[0]).name, "r");
  const auto& joinedA = std::get<JoinedRoom>(created[1]);
  EXPECT_EQ(joinedA.localActor, 1);
  EXPECT_EQ(joinedA.master, 1);

  ConnectionId b = Join("b");
  // c connects and joins in two steps so that the test itself can read the JoinedRoom it receives.
  ConnectionId c = Connect("c");
  Send(c, JoinRandom{});
  auto joined = TakeOf<JoinedRoom>(c);
  ASSERT_EQ(joined.size(), 1u);
  EXPECT_EQ(joined[0].localActor, 3);
  EXPECT_EQ(joined[0].master, 1);
  EXPECT_EQ(joined[0].maxPlayers, 4u);
  // The list includes the joiner itself and is in join order, so index 1 is actor 2. Other tests
  // rely on the same order when they read players()[1].
  ASSERT_EQ(joined[0].players.size(), 3u);
  EXPECT_EQ(joined[0].players[0].actor, 1);
  EXPECT_EQ(joined[0].players[1].actor, 2);
  EXPECT_EQ(joined[0].players[2].actor, 3);
  EXPECT_EQ(joined[0].players[1].nickname, "nick-b");
  // The creator's room properties are there for the joiner at once.
  EXPECT_EQ(*joined[0].properties.Find("modes"), Value(ByteArray{1, 2, 3, 4, 5}));

  auto entered = TakeOf<PlayerEntered>(a);
  // a was inside for both b and c, so it hears of actors 2 and 3 in that order; b was inside just
  // for c and hears of one.
  ASSERT_EQ(entered.size(), 2u);
  EXPECT_EQ(entered[1].player.actor, 3);
  EXPECT_EQ(TakeOf<PlayerEntered>(b).size(), 1u);
}

// The first three rooms are older than the expected one and each fails exactly one condition, so
// joining any of them would show which check was skipped. The newer room shows that age decides
// between the two that fit.
TEST_F(Rooms, RandomJoinTakesTheOldestRoomThatIsOpenVisibleAndNotFull) {
  ConnectionId closed = Create("closed");
  // The first field of SetRoomFlags names the flag the message changes; here the room is closed
  // and stays visible.
  Send(closed, SetRoomFlags{SetRoomFlags::kOpen, false, true});
  ConnectionId hidden = Create("hidden");
  Send(hidden, SetRoomFlags{SetRoomFlags::kVisible, true, false});
  // With a limit of one player, the creator alone fills the room.
  Create("full", CreateRoom{"", true, true, 1, {}});
  Create("older");
  Create("newer");

  ConnectionId j = Join("j");
  const ServerRoom* room = server.RoomOf(j);
  ASSERT_NE(room, nullptr);
  EXPECT_EQ(room->name(), "room-of-older");
}

// The room of v1 is open, visible and has space, so the version given to Connect is the one thing
// that keeps the second player out.
TEST_F(Rooms, RandomJoinFailsWhenNoRoomFitsAndPlayersOfAnotherVersionNeverMeet) {
  Create("v1");
  ConnectionId other = Connect("v2", "2");
  Send(other, JoinRandom{});
  auto failed = TakeOf<JoinRandomFailed>(other);
  ASSERT_EQ(failed.size(), 1u);
  EXPECT_EQ(failed[0].reason, Reason::NoMatchingRoom);
  // A failed random join does not put the player in a room or create one for it; the client has to
  // ask for creation itself.
  EXPECT_EQ(server.RoomOf(other), nullptr);
}

// Both searches are answered before either player creates a room, which is the order two clients
// starting together would produce. Neither creation names a room, and the two must still not
// collide.
TEST_F(Rooms, TwoPlayersWhoBothFindNoRoomEachCreateTheirOwn) {
  ConnectionId a = Connect("a");
  ConnectionId b = Connect("b");
  Send(a, JoinRandom{});
  Send(b, JoinRandom{});
  EXPECT_EQ(TakeOf<JoinRandomFailed>(a).size(), 1u);
  EXPECT_EQ(TakeOf<JoinRandomFailed>(b).size(), 1u);
  Send(a, CreateRoom{});
  Send(b, CreateRoom{});
  ASSERT_NE(server.RoomOf(a), nullptr);
  ASSERT_NE(server.RoomOf(b), nullptr);
  EXPECT_NE(server.RoomOf(a), server.RoomOf(b));
  // Both are actor 1, since numbering belongs to the room and not to the server.
  EXPECT_EQ(ActorOf(a), 1);
  EXPECT_EQ(ActorOf(b), 1);
}

// Each case uses a new connection outside any room, expects one CreateRoomFailed with the given
// reason, and checks that the player is still outside.
TEST_F(Rooms, CreationFailsWithAReasonAndLeavesThePlayerWhereItWas) {
  struct Case {
    const char* what;
    CreateRoom options;
    Reason reason;
  };
  // Takes the name that the first case asks for again. Its player limit of 0 is accepted, while
  // the 65 in the second case is not.
  Create("owner", CreateRoom{"taken", true, true, 0, {}});
  Table huge;
  // Three strings of 4000 characters make at least 12000 bytes, over the fixture's 8192, while a
  // single one of them would be under it.
  for (int i = 0; i < 3; ++i) huge.Set("k" + std::to_string(i), Value(std::string(4000, 'y')));
  const Case cases[] = {
      {"name taken", CreateRoom{"taken", true, true, 0, {}}, Reason::RoomNameTaken},
      {"too many players", CreateRoom{"big", true, true, 65, {}}, Reason::InvalidArgument},
      {"properties too large", CreateRoom{"heavy", true, true, 0, huge}, Reason::InvalidArgument},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ConnectionId id = Connect(c.what);
    Send(id, c.options);
    auto failed = TakeOf<CreateRoomFailed>(id);
    ASSERT_EQ(failed.size(), 1u);
    EXPECT_EQ(failed[0].reason, c.reason);
    EXPECT_EQ(server.RoomOf(id), nullptr);
  }
  // Just the owner's room remains, so a refused creation leaves no half-made room behind.
  EXPECT_EQ(server.roomCount(), 1u);
}

// Leaving a room does not end the connection: b gets LeftRoom, stays connected after the room is
// gone, and can create another.
TEST_F(Rooms, LeavingReturnsThePlayerAndTheLastOneOutClosesTheRoom) {
  ConnectionId a = Create("a");
  ConnectionId b = Join("b");
  Send(b, LeaveRoom{});
  EXPECT_EQ(TakeOf<LeftRoom>(b).size(), 1u);
  EXPECT_THAT(TakeOf<PlayerLeft>(a), ElementsAre(::testing::Field(&PlayerLeft::actor, 2)));
  Send(a, LeaveRoom{});
  // The room goes as soon as its last player leaves, with no time passing in between.
  EXPECT_EQ(server.roomCount(), 0u);
  // Join numbers are per room: a new room starts again from 1.
  Send(b, CreateRoom{});
  // b was actor 2 in the first room and is actor 1 here.
  EXPECT_EQ(ActorOf(b), 1);
}

TEST_F(Rooms, SuccessiveRoomsWriteTheirStreamsAtPlacesSpreadOverTheTick) {
  // Rooms that all streamed at the same instant would hand the server every update at once.
  std::vector<double> phases;
  // Each creator stays connected, so all twenty rooms exist together and must share the tick.
  for (int i = 0; i < 20; ++i) {
    ConnectionId id = Connect("p" + std::to_string(i));
    Send(id, CreateRoom{"r" + std::to_string(i), true, true, 0, {}});
    auto joined = TakeOf<JoinedRoom>(id);
    ASSERT_EQ(joined.size(), 1u);
    // Turns streamPhase into a fraction of a tick, 65536 being a whole one: 16384 would be 0.25.
    phases.push_back(joined[0].streamPhase / 65536.0);
  }
  // Sorting puts neighbours in time next to each other, whatever order the rooms were given their
  // phases in.
  std::sort(phases.begin(), phases.end());
  // Twenty phases spread evenly would be 0.05 apart and span 0.95 of the tick. The bounds of 0.02
  // and 0.9 allow an uneven spread but not two rooms bunched together.
  for (std::size_t i = 1; i < phases.size(); ++i) EXPECT_GT(phases[i] - phases[i - 1], 0.02);
  EXPECT_GT(phases.back() - phases.front(), 0.9) << "they cover the whole tick";
}

// ---- master client -----------------------------------------------------------------------------

class Master : public ServerTest {
 protected:
  /// Advances `seconds` while the `talking` connections send their keep-alive twice a second.
  void Talk(double seconds, std::initializer_list<ConnectionId> talking) {
    // Goes in steps of half a second, rounding up: Talk(1, ...) makes two passes, at t = 0 and t =
    // 0.5. The small tolerance keeps a rounding error in `seconds` from adding a pass. Connections
    // not in `talking` stay silent for the whole time.
    for (double t = 0; t < seconds - 1e-9; t += 0.5) {
      Advance(0.5);
      for (ConnectionId id : talking) Send(id, KeepAlive{});
    }
  }
};

// Shows that the successor is the lowest join number among active players, not the lowest of all,
// by making b inactive before the master leaves.
TEST_F(Master, WhenTheMasterLeavesTheActivePlayerWithTheLowestJoinNumberTakesOver) {
  ConnectionId a = Create("a");
  Join("b");
  ConnectionId c = Join("c");
  ConnectionId d = Join("d");
  // b goes silent and is marked inactive; the others keep talking.
  Talk(server.settings().inactiveAfter + 1, {a, c, d});
  // Has to hold before a leaves: with b still active, actor 2 would be the right successor and the
  // test would prove nothing.
  ASSERT_TRUE(server.RoomOf(a)->players()[1].inactive);
  // Clears what c received so far, so that what is read below comes from a leaving.
  Take(c);
  Send(a, LeaveRoom{});
  auto switched = TakeOf<MasterSwitched>(c);
  ASSERT_EQ(switched.size(), 1u);
  EXPECT_EQ(switched[0].actor, 3) << "b (join number 2) is inactive, so c (3) becomes master";
  EXPECT_EQ(server.RoomOf(c)->master, 3);
}

// Here the master does not leave but goes silent. The mark alone moves the role, and hearing from
// the old master again does not bring it back.
TEST_F(Master, AMasterThatFallsSilentHandsTheRoleToTheActivePlayerWithTheLowestJoinNumberForGood) {
  ConnectionId a = Create("a");
  ConnectionId b = Join("b");
  ConnectionId c = Join("c");
  ConnectionId d = Join("d");
  // b falls silent first, then the master a; c and d keep talking.
  Talk(1, {a, c, d});
  // a has now been silent for inactiveAfter + 0.5 seconds and b for one second more, so b is
  // marked first. Were a marked while b was active, the role would go to b and then to c, and the
  // single MasterSwitched expected below would become two.
  Talk(server.settings().inactiveAfter + 0.5, {c, d});
  const ServerRoom& room = *server.RoomOf(c);
  ASSERT_TRUE(room.players()[0].inactive);
  ASSERT_TRUE(room.players()[1].inactive);
  EXPECT_EQ(room.master, 3) << "b (2) is inactive too, so c (3) takes over";
  // a and b are in the list too: an inactive player whose connection is open still gets the room's
  // traffic.
  for (ConnectionId id : {a, b, c, d}) {
    SCOPED_TRACE(id);
    auto switched = TakeOf<MasterSwitched>(id);
    ASSERT_EQ(switched.size(), 1u) << "one hand-over, told to everyone";
    EXPECT_EQ(switched[0].actor, 3);
  }
  // Heard again, the old master is active but the role stays where it went.
  Send(a, KeepAlive{});
  EXPECT_FALSE(room.players()[0].inactive);
  EXPECT_EQ(room.master, 3);
  EXPECT_THAT(TakeOf<MasterSwitched>(c), IsEmpty());
}

// Tries the two refused hand-overs first, one by a non-master and one to an actor who is not in
// the room, and then a valid one, which both the old and the new master are told of.
TEST_F(Master, OnlyTheMasterHandsTheRoleOverAndOnlyToAnActivePlayerInTheRoom) {
  ConnectionId a = Create("a");
  ConnectionId b = Join("b");
  Send(b, SetMaster{2});
  EXPECT_EQ(server.RoomOf(a)->master, 1);
  Send(a, SetMaster{7});
  EXPECT_EQ(server.RoomOf(a)->master, 1);
  // Drops the answers to the refused attempts before the messages of the valid hand-over are
  // counted.
  Take(a);
  Take(b);
  Send(a, SetMaster{2});
  EXPECT_EQ(server.RoomOf(a)->master, 2);
  EXPECT_EQ(TakeOf<MasterSwitched>(a).size(), 1u);
  EXPECT_EQ(TakeOf<MasterSwitched>(b).size(), 1u);
}

// ---- RPCs, creations and the late joiner's cache ---------------------------------------------

using Delivery = ServerTest;

// Compares the two kinds of RPC. With All the server leaves the sender out; with AllViaServer the
// sender gets its own call back from the server, so every client sees the calls in the same order.
TEST_F(Delivery, AllGoesToTheOthersAndAllViaServerToEveryoneInOneOrder) {
  ConnectionId a = Create("a");
  ConnectionId b = Join("b");
  ConnectionId c = Join("c");
  for (ConnectionId id : {a, b, c}) Take(id);

  Send(a, RpcRequest{5, "Local", RpcKind::All, Args({Value(1)})});
  EXPECT_THAT(TakeOf<RpcRelay>(a), IsEmpty());
  auto atB = TakeOf<RpcRelay>(b);
  ASSERT_EQ(atB.size(), 1u);
  EXPECT_EQ(atB[0].sender, 1);
  EXPECT_EQ(Unpack(atB[0].args), ValueList{Value(1)});
  // Removes the first call from c's queue; otherwise its sender, 1, would appear in the order
  // collected below.
  Take(c);

  // Sent in the order c, a, b so that the expected 3, 1, 2 can come just from arrival order and
  // not from a relay sorted by join number.
  Send(c, RpcRequest{5, "Finish", RpcKind::AllViaServer, Args({Value(3)})});
  Send(a, RpcRequest{5, "Finish", RpcKind::AllViaServer, Args({Value(1)})});
  Send(b, RpcRequest{5, "Finish", RpcKind::AllViaServer, Args({Value(2)})});
  for (ConnectionId id : {a, b, c}) {
    std::vector<std::int32_t> order;
    for (auto& r : TakeOf<RpcRelay>(id)) order.push_back(r.sender);
    EXPECT_THAT(order, ElementsAre(3, 1, 2));
  }
}

// Only the AllBuffered calls are replayed to the newcomer: of five requests it gets the creation
// and two RPCs, after the room snapshot. The creation must come before the buffered "Pos", which
// addresses the object it creates.
TEST_F(Delivery, AJoinerGetsTheRoomThenCachedCreationsAndBufferedRpcsInArrivalOrder) {
  ConnectionId a = Create("a");
  Send(a, InstantiateRequest{100001, "Avatar", Vector3{1, 2, 3}, Quaternion{1, 0, 0, 0}});
  Send(a, RpcRequest{7, "Chat", RpcKind::AllBuffered, Args({Value("hello")})});
  Send(a, RpcRequest{7, "Chat", RpcKind::All, Args({Value("not kept")})});
  Send(a, RpcRequest{7, "Chat", RpcKind::AllViaServer, Args({Value("not kept either")})});
  Send(a, RpcRequest{100001, "Pos", RpcKind::AllBuffered, Args({Value(Vector3{0, 1, 0})})});

  // b joins in two steps so that the snapshot and the replay after it can be read as one sequence.
  ConnectionId b = Connect("b");
  Send(b, JoinRandom{});
  auto got = Take(b);
  ASSERT_EQ(got.size(), 4u);
  EXPECT_TRUE(std::holds_alternative<JoinedRoom>(got[0]));
  const auto& created = std::get<InstantiateRelay>(got[1]);
  EXPECT_EQ(created.view, 100001);
  EXPECT_EQ(created.owner, 1);
  EXPECT_EQ(created.path, "Avatar");
  EXPECT_EQ(created.position, (Vector3{1, 2, 3}));
  EXPECT_EQ(Unpack(std::get<RpcRelay>(got[2]).args), ValueList{Value("hello")});
  EXPECT_EQ(std::get<RpcRelay>(got[3]).method, "Pos");
}

// Two things go when b leaves: the object it owned, and its buffered call on view 7, a view it
// does not own. Buffered calls are therefore also dropped by sender, not just by view.
TEST_F(Delivery, ALeaversObjectsAndBufferedRpcsAreDroppedFromTheCache) {
  ConnectionId a = Create("a");
  ConnectionId b = Join("b");
  Send(b, InstantiateRequest{200001, "Avatar", {}, Quaternion{1, 0, 0, 0}});
  Send(b, RpcRequest{7, "Chat", RpcKind::AllBuffered, Args({Value("from b")})});
  Send(a, RpcRequest{200001, "Chat", RpcKind::AllBuffered, Args({})});  // refused: not a's view
  Send(a, RpcRequest{7, "Chat", RpcKind::AllBuffered, Args({Value("from a")})});
  Send(b, LeaveRoom{});

  ConnectionId c = Join("c");
  (void)c;
  ConnectionId d = Connect("d");
  Send(d, JoinRandom{});
  auto got = Take(d);
  // The snapshot and a's call on view 7 are left. Both players buffered a call on that same view,
  // so the survivor shows that the sender decided.
  ASSERT_EQ(got.size(), 2u);
  EXPECT_EQ(Unpack(std::get<RpcRelay>(got[1]).args), ValueList{Value("from a")});
  EXPECT_TRUE(server.RoomOf(a)->views.empty());
}

// Separates calls on created objects from calls on scene views: the call on 200001 goes with its
// object, while the one on view 3 is still replayed to c.
TEST_F(Delivery, DestroyAllRemovesEveryNetworkedObjectButKeepsSceneViewBufferedRpcs) {
  ConnectionId a = Create("a");
  ConnectionId b = Join("b");
  Send(a, InstantiateRequest{100001, "Avatar", {}, Quaternion{1, 0, 0, 0}});
  Send(b, InstantiateRequest{200001, "Avatar", {}, Quaternion{1, 0, 0, 0}});
  Send(b, RpcRequest{200001, "Pos", RpcKind::AllBuffered, Args({})});
  Send(b, RpcRequest{3, "Chat", RpcKind::AllBuffered, Args({Value("kept")})});
  Take(b);
  Send(a, DestroyAllRequest{});
  EXPECT_EQ(TakeOf<DestroyAllRelay>(b).size(), 1u);

  ConnectionId c = Connect("c");
  Send(c, JoinRandom{});
  auto got = Take(c);
  // The room snapshot comes first, so index 1 is the one buffered call that was kept.
  ASSERT_EQ(got.size(), 2u);
  EXPECT_EQ(std::get<RpcRelay>(got[1]).view, 3);
  // The views are free again: b may create under the same number.
  Send(b, InstantiateRequest{200001, "Avatar", {}, Quaternion{1, 0, 0, 0}});
  EXPECT_THAT(TakeOf<Refusal>(b), IsEmpty());
}

// An owner may destroy its object without being master, and the buffered calls on the object go
// with it, so a later joiner never gets a call for a view it was not told of.
TEST_F(Delivery, AnOwnersDestroyReachesTheOthersAndForgetsTheObject) {
  ConnectionId a = Create("a");
  ConnectionId b = Join("b");
  Send(b, InstantiateRequest{200001, "Avatar", {}, Quaternion{1, 0, 0, 0}});
  Send(b, RpcRequest{200001, "Pos", RpcKind::AllBuffered, Args({})});
  Take(a);
  Send(b, DestroyRequest{200001});
  EXPECT_THAT(TakeOf<DestroyRelay>(a), ElementsAre(::testing::Field(&DestroyRelay::view, 200001)));
  ConnectionId c = Connect("c");
  Send(c, JoinRandom{});
  EXPECT_EQ(Take(c).size(), 1u) << "only the room snapshot: the creation and its RPC are gone";
}

// ---- what the server refuses -------------------------------------------------------------------

/// A room with a master (actor 1, owns view 100001) and a second player (actor 2, owns 200001),
/// plus a third player who only watches what gets relayed.
class Refusals : public ServerTest {
 protected:
  // Join order fixes the actor numbers 1, 2 and 3 that the views and cases below are written for,
  // so the three calls must stay in this order. The queues are emptied last, so each test starts
  // with none of the setup's messages.
  void SetUp() override {
    master = Create("m");
    other = Join("o");
    watcher = Join("w");
    Send(master, InstantiateRequest{100001, "Avatar", {}, Quaternion{1, 0, 0, 0}});
    Send(other, InstantiateRequest{200001, "Avatar", {}, Quaternion{1, 0, 0, 0}});
    Send(other, SetPlayerProperties{2, PropertyChanges{Table{{"s", Value(4)}}, {}}});
    for (ConnectionId id : {master, other, watcher}) Take(id);
  }
  ConnectionId master = 0, other = 0, watcher = 0;
};

// Each case sends one forbidden operation, then checks the sender's single refusal, the log line
// and the silence at the watcher. The cases share one room, which works because none of them may
// change it; the state is compared once at the end.
TEST_F(Refusals, EveryForbiddenOperationIsRefusedLoggedAnsweredAndChangesNothing) {
  struct Case {
    const char* what;
    std::function<void()> send;
    Op op;
    Reason reason;
    // Says who sends the case and so where the refusal is expected; without it the sender is the
    // ordinary player.
    bool byMaster = false;
  };
  // The lambdas capture the fixture by reference and run later in the loop, so they use the
  // connections made in SetUp. The master appears as a sender once, to show that its role gives no
  // rights over another player's object.
  const Case cases[] = {
      {"another player's properties",
       [&] { Send(other, SetPlayerProperties{1, PropertyChanges{Table{{"elim", Value(true)}}, {}}}); },
       Op::SetPlayerProperties, Reason::NotOwnPlayer},
      {"room properties by a non-master",
       [&] { Send(other, SetRoomProperties{PropertyChanges{Table{{"modes", Value(1)}}, {}}}); },
       Op::SetRoomProperties, Reason::NotMaster},
      {"handing over the master role by a non-master", [&] { Send(other, SetMaster{2}); },
       Op::SetMaster, Reason::NotMaster},
      {"destroy all by a non-master", [&] { Send(other, DestroyAllRequest{}); },
       Op::DestroyAllRequest, Reason::NotMaster},
      {"an RPC on someone else's object",
       [&] { Send(other, RpcRequest{100001, "RPCPos", RpcKind::All, Args({})}); }, Op::RpcRequest,
       Reason::NotOwner},
      {"a buffered RPC on someone else's object, even by the master",
       [&] { Send(master, RpcRequest{200001, "RPCPos", RpcKind::AllBuffered, Args({})}); },
       Op::RpcRequest, Reason::NotOwner, true},
      {"an RPC on an object that does not exist",
       [&] { Send(other, RpcRequest{200002, "RPCPos", RpcKind::All, Args({})}); }, Op::RpcRequest,
       Reason::NoSuchView},
      {"a stream on someone else's object",
       [&] { Send(other, StreamUpdate{{StreamEntry{100001, Args({Value(1.0f)})}}}, Channel::Unreliable); },
       Op::StreamUpdate, Reason::NotOwner},
      {"a stream on a scene view by a non-master",
       [&] { Send(other, StreamUpdate{{StreamEntry{4, Args({Value(1.0f)})}}}, Channel::Unreliable); },
       Op::StreamUpdate, Reason::NotOwner},
      {"destroying someone else's object", [&] { Send(other, DestroyRequest{100001}); },
       Op::DestroyRequest, Reason::NotOwner},
      {"creating in someone else's view block",
       [&] { Send(other, InstantiateRequest{100002, "Avatar", {}, Quaternion{1, 0, 0, 0}}); },
       Op::InstantiateRequest, Reason::InvalidArgument},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Logged searches the collected lines, so an earlier case with the same operation or reason
    // could satisfy the check if the log were not cleared.
    log.clear();
    c.send();
    Advance(0.2);  // past any stream deadline
    auto refusals = TakeOf<Refusal>(c.byMaster ? master : other);
    ASSERT_EQ(refusals.size(), 1u);
    EXPECT_EQ(refusals[0].reason, c.reason);
    EXPECT_EQ(refusals[0].op, static_cast<std::uint8_t>(c.op));
    EXPECT_TRUE(Logged(std::string("refused ") + std::string(OpName(static_cast<std::uint8_t>(c.op)))));
    EXPECT_TRUE(Logged(std::string(ReasonName(c.reason))));
    // The watcher never sends anything in this test, so a message in its queue would have to be
    // something of the refused operation that got relayed.
    EXPECT_THAT(Take(watcher), IsEmpty()) << "nothing of a refused operation is relayed";
    Take(master);
    Take(other);
  }
  // Nothing changed.
  const ServerRoom& room = *server.RoomOf(master);
  // These are the values the room had after SetUp. Two views means that neither the destroy
  // requests nor the creation of 100002 took effect.
  EXPECT_EQ(room.master, 1);
  EXPECT_TRUE(room.open);
  EXPECT_TRUE(room.visible);
  EXPECT_TRUE(room.properties.empty());
  EXPECT_TRUE(room.players()[0].properties.empty());
  EXPECT_EQ(room.views.size(), 2u);
  EXPECT_EQ(server.connectionCount(), 3u) << "refusals do not disconnect";
}

// Closing and hiding are open to every player, opening and showing to the master. A change is told
// to everyone once; asking for the state the room already has is neither relayed nor refused.
TEST_F(Refusals, AnyPlayerClosesAndHidesTheRoomOnceForEveryoneButOnlyTheMasterOpensOrShowsIt) {
  struct Step {
    const char* what;
    // Points at a member of the fixture, so the sender can be compared with each connection in the
    // inner loop.
    ConnectionId* from;
    SetRoomFlags flags;
    bool relayed;      // everyone, the sender included, hears of it
    bool refused;
    bool open, visible;  // the room afterwards
  };
  // The steps run in this order on the same room, each starting from the state the last one left,
  // so moving one changes what the others should expect. The flag value 3 selects both open and
  // visible. A message that closes but also shows is refused as a whole when a player sends it.
  const Step steps[] = {
      {"a player closes", &other, {SetRoomFlags::kOpen, false, true}, true, false, false, true},
      {"another hides", &watcher, {SetRoomFlags::kVisible, false, false}, true, false, false, false},
      {"a second close and hide", &watcher, {3, false, false}, false, false, false, false},
      {"the master closes too", &master, {3, false, false}, false, false, false, false},
      {"a player opens", &other, {SetRoomFlags::kOpen, true, false}, false, true, false, false},
      {"a player shows while closing", &other, {3, false, true}, false, true, false, false},
      {"the master opens and shows", &master, {3, true, true}, true, false, true, true},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.what);
    Send(*step.from, step.flags);
    const ServerRoom& room = *server.RoomOf(master);
    EXPECT_EQ(room.open, step.open);
    EXPECT_EQ(room.visible, step.visible);
    for (ConnectionId id : {master, other, watcher}) {
      std::vector<RoomFlagsChanged> changed;
      std::size_t refusals = 0;
      // Both kinds are counted in one pass over a single Take, and other messages are passed over.
      for (ServerMessage& m : Take(id)) {
        if (auto* f = std::get_if<RoomFlagsChanged>(&m)) changed.push_back(*f);
        if (std::holds_alternative<Refusal>(m)) ++refusals;
      }
      // A refusal goes to the sender alone; the && binds before the ?:, so the other connections
      // expect 0 even in a refused step.
      EXPECT_EQ(refusals, step.refused && id == *step.from ? 1u : 0u) << "connection " << id;
      ASSERT_EQ(changed.size(), step.relayed ? 1u : 0u) << "connection " << id;
      if (step.relayed) {
        EXPECT_EQ(changed[0].open, step.open);
        EXPECT_EQ(changed[0].visible, step.visible);
      }
    }
  }
}

// The permitted side of the refusals above: a non-master may call and even buffer an RPC on a
// scene view, while streaming such a view belongs to the master.
TEST_F(Refusals, AnyPlayerMaySendRpcsOnSceneViewsAndTheMasterStreamsThem) {
  Send(other, RpcRequest{2, "SendChatMessage", RpcKind::AllBuffered, Args({Value("o"), Value("hi")})});
  EXPECT_EQ(TakeOf<RpcRelay>(watcher).size(), 1u);
  Send(master, StreamUpdate{{StreamEntry{4, Args({Value(1.0f)})}}}, Channel::Unreliable);
  // The batch is not sent until the server's clock moves, so time has to pass its deadline before
  // the watcher is read.
  Advance(0.2);
  EXPECT_EQ(TakeOf<StreamBatch>(watcher).size(), 1u);
  EXPECT_THAT(TakeOf<Refusal>(master), IsEmpty());
  EXPECT_THAT(TakeOf<Refusal>(other), IsEmpty());
}

// ---- bad input -------------------------------------------------------------------------------

using BadInput = ServerTest;

TEST_F(BadInput, AMalformedMessageGetsARefusalAndADisconnectAndCostsTheRoomNothing) {
  ConnectionId a = Create("a");
  Send(a, SetRoomProperties{PropertyChanges{Table{{"modes", Value(ByteArray{0, 1, 2, 3, 4})}}, {}}});
  ConnectionId bad = Join("bad");
  ConnectionId c = Join("c");
  for (ConnectionId id : {a, bad, c}) Take(id);

  // The message is valid up to its end, so the extra byte is the one thing wrong with it.
  Bytes garbage = Encode(RpcRequest{5, "X", RpcKind::All, Args({Value(1)})});
  garbage.push_back(0x42);  // a trailing byte
  // Goes straight to the server with raw bytes, since Send takes a typed message and encodes it.
  server.OnReceived(bad, Channel::Reliable, garbage, now);

  auto refusal = TakeOf<Refusal>(bad);
  ASSERT_EQ(refusal.size(), 1u);
  EXPECT_EQ(refusal[0].reason, Reason::Malformed);
  EXPECT_THAT(refusal[0].text, ::testing::HasSubstr("trailing bytes"));
  // Checked with count first because indexing link.closed with a missing key would insert an
  // entry, and the next line would then compare a default value.
  ASSERT_TRUE(link.closed.count(bad));
  EXPECT_EQ(link.closed[bad], Reason::Malformed);
  // The others only see the player leave; the room and its properties are intact.
  auto atC = Take(c);
  // One message in all: c gets the PlayerLeft and nothing of the malformed call.
  ASSERT_EQ(atC.size(), 1u);
  EXPECT_TRUE(std::holds_alternative<PlayerLeft>(atC[0]));
  const ServerRoom& room = *server.RoomOf(a);
  EXPECT_EQ(room.players().size(), 2u);
  EXPECT_EQ(*room.properties.Find("modes"), Value(ByteArray{0, 1, 2, 3, 4}));
}

// Unlike the forbidden operations above, each of these ends the connection. Every case gets a
// connection of its own and must produce one refusal and a close with the same reason.
TEST_F(BadInput, EachKindOfViolationEndsTheConnectionWithItsReason) {
  struct Case {
    const char* what;
    Bytes bytes;
    // Whether a valid Hello is sent first. It is false where the missing Hello, or the Hello
    // itself, is what the case tests.
    bool hello;
    Reason reason;
  };
  // One byte over the limit. The first byte is a real operation code, so the size is to blame and
  // not an unknown code.
  Bytes oversized(kMaxClientMessageBytes + 1, 0);
  oversized[0] = static_cast<std::uint8_t>(Op::RpcRequest);
  // Carries a version one above the server's; a newer protocol is refused just as any mismatch
  // would be.
  Bytes oldVersion = Encode(Hello{kProtocolVersion + 1, "1", "u", "n"});
  const Case cases[] = {
      {"unknown message code", Bytes{0xEE, 1, 2}, true, Reason::Malformed},
      {"empty message", Bytes{}, true, Reason::Malformed},
      {"oversized", oversized, true, Reason::Oversized},
      {"anything before Hello", Encode(JoinRandom{}), false, Reason::NotAuthenticated},
      {"another protocol version", oldVersion, false, Reason::ProtocolMismatch},
      {"a server message", Encode(Welcome{}), true, Reason::Malformed},
      {"a zero rotation in RPC arguments",
       Encode(RpcRequest{5, "Turn", RpcKind::All, Args({Value(Quaternion{0, 0, 0, 0})})}), true, Reason::Malformed},
      {"a zero rotation in a creation", Encode(InstantiateRequest{1001, "Avatar", {}, Quaternion{0, 0, 0, 0}}), true,
       Reason::Malformed},
      {"a zero rotation in room properties",
       Encode(CreateRoom{"r", true, true, 4, Table{{"spawn", Value(Quaternion{0, 0, 0, 0})}}}), true,
       Reason::Malformed},
  };
  // Numbered by hand, away from the ids the harness gives out, because these connections are
  // opened without its Connect.
  ConnectionId next = 1000;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ConnectionId id = next++;
    server.OnConnected(id, now);
    if (c.hello) Send(id, Hello{kProtocolVersion, "1", "u", "n"});
    // Removes the Welcome, where there was a Hello, so the queue then holds just the answer to the
    // bad message.
    Take(id);
    server.OnReceived(id, Channel::Reliable, c.bytes, now);
    auto refusal = TakeOf<Refusal>(id);
    ASSERT_EQ(refusal.size(), 1u);
    EXPECT_EQ(refusal[0].reason, c.reason);
    EXPECT_EQ(link.closed[id], c.reason);
  }
  // The server forgets each connection when it closes it, without waiting for the transport to
  // report the end; no OnDisconnected is sent here.
  EXPECT_EQ(server.connectionCount(), 0u);
}

// There are two stages: calls past the burst are refused one by one, and going on regardless ends
// the connection.
TEST_F(BadInput, AFloodIsRefusedPastTheRateLimitAndDisconnectedIfItGoesOn) {
  ConnectionId a = Create("a");
  ConnectionId b = Join("b");
  Take(a);
  int relayed = 0, refused = 0;
  // The clock stands still during the loop, so nothing of the allowance comes back. The 2000
  // bounds the loop in case the server never closes the connection.
  for (int i = 0; i < 2000 && !link.closed.count(b); ++i) {
    Send(b, RpcRequest{5, "Spam", RpcKind::All, Args({Value(i)})});
  }
  relayed = static_cast<int>(TakeOf<RpcRelay>(a).size());
  for (auto& r : TakeOf<Refusal>(b)) refused += r.reason == Reason::RateLimited;
  // The allowance is 400 messages for the whole connection, so Hello and JoinRandom leave 398 for
  // the calls.
  EXPECT_EQ(relayed, 400 - 2) << "the burst goes through, less b's Hello and JoinRandom";
  EXPECT_GT(refused, 0);
  ASSERT_TRUE(link.closed.count(b));
  // The close has its own reason, RateLimitExceeded, distinct from the RateLimited of the single
  // refusals counted above.
  EXPECT_EQ(link.closed[b], Reason::RateLimitExceeded);
  EXPECT_EQ(server.RoomOf(a)->players().size(), 1u);
}

// Every refusal is counted in the statistics even when its log line is dropped, so the counters
// stay exact while the log is kept short.
TEST_F(BadInput, RefusalLogLinesAreRateLimitedAndTheNextLineCountsThoseDropped) {
  ConnectionId a = Connect("a");
  const std::size_t before = log.size();
  // Leaving while in no room is refused every time. The 350 messages stay under the connection's
  // burst of 400, so the flood limit does not interfere.
  for (int i = 0; i < 350; ++i) Send(a, LeaveRoom{});
  EXPECT_EQ(server.stats().refusals, 350u);
  EXPECT_EQ(log.size() - before, static_cast<std::size_t>(server.settings().logBurst));
  // Written and dropped lines must add up to the 350 refusals.
  EXPECT_EQ(server.stats().logLinesDropped, 350u - static_cast<std::size_t>(server.settings().logBurst));
  // Gives the log its allowance back, since a summary of dropped lines comes with the next line
  // that may be written.
  Advance(1);
  Send(a, LeaveRoom{});
  ASSERT_GT(log.size(), before);
  // The 150 is 350 refusals less a burst of 200, written out as text; a different default logBurst
  // needs a different number here.
  EXPECT_NE(log.back().find("150 lines dropped"), std::string::npos) << log.back();
}

// At 0.01 seconds apart this is 100 messages a second for ten seconds. The total of 1000 is far
// over the burst of 400, so it gets through only because the allowance refills as time passes.
TEST_F(BadInput, AModerateRateIsNeverLimited) {
  ConnectionId a = Create("a");
  ConnectionId b = Join("b");
  Take(a);
  for (int i = 0; i < 1000; ++i) {
    Advance(0.01, 0.01);
    Send(b, RpcRequest{5, "Steady", RpcKind::All, Args({Value(i)})});
  }
  EXPECT_EQ(TakeOf<RpcRelay>(a).size(), 1000u);
  EXPECT_THAT(TakeOf<Refusal>(b), IsEmpty());
}

// The refused change must not be applied even in part: afterwards the table holds the earlier "s"
// and no trace of "big".
TEST_F(BadInput, PropertiesOverTheLimitAreRefusedAndTheStoredOnesKept) {
  ConnectionId a = Create("a");
  Send(a, SetPlayerProperties{1, PropertyChanges{Table{{"s", Value(3)}}, {}}});
  Send(a, SetPlayerProperties{1, PropertyChanges{Table{{"big", Value(std::string(3000, 'x'))}}, {}}});
  auto refusal = TakeOf<Refusal>(a);
  ASSERT_EQ(refusal.size(), 1u);
  EXPECT_EQ(refusal[0].reason, Reason::InvalidArgument);
  const Table& props = server.RoomOf(a)->players()[0].properties;
  EXPECT_EQ(props.size(), 1u);
  EXPECT_EQ(*props.Find("s"), Value(3));
}

// ---- properties ------------------------------------------------------------------------------

using Properties = ServerTest;

TEST_F(Properties, ChangesReachTheOthersAndRemovedKeysGo) {
  ConnectionId a = Create("a");
  ConnectionId b = Join("b");
  Send(b, SetPlayerProperties{2, PropertyChanges{Table{{"elim", Value(false)}, {"s", Value(2)}}, {}}});
  // One message both sets a key and removes another, leaving "elim" as the single stored key.
  Send(b, SetPlayerProperties{2, PropertyChanges{Table{{"elim", Value(true)}}, {"s"}}});
  auto changes = TakeOf<PlayerPropertiesChanged>(a);
  ASSERT_EQ(changes.size(), 2u);
  EXPECT_EQ(changes[1].actor, 2);
  EXPECT_THAT(changes[1].changes.removed, ElementsAre("s"));
  EXPECT_THAT(TakeOf<PlayerPropertiesChanged>(b), IsEmpty()) << "the writer has applied it already";
  const Table& props = server.RoomOf(a)->players()[1].properties;
  EXPECT_EQ(props.size(), 1u);
  EXPECT_EQ(*props.Find("elim"), Value(true));

  // The newcomer never saw the two changes; it must find their result in the snapshot, where
  // players[1] is actor 2.
  ConnectionId c = Connect("c");
  Send(c, JoinRandom{});
  auto joined = TakeOf<JoinedRoom>(c);
  ASSERT_EQ(joined.size(), 1u);
  EXPECT_EQ(*joined[0].players[1].properties.Find("elim"), Value(true));
}

// The new name is both relayed to the others and stored, so later joiners would get it in their
// snapshot.
TEST_F(Properties, ANicknameChangeReachesTheRoom) {
  ConnectionId a = Create("a");
  ConnectionId b = Join("b");
  Send(b, SetNickname{"Zed"});
  auto changed = TakeOf<NicknameChanged>(a);
  ASSERT_EQ(changed.size(), 1u);
  EXPECT_EQ(changed[0].nickname, "Zed");
  EXPECT_EQ(server.RoomOf(a)->players()[1].nickname, "Zed");
}

// A nickname of malformed UTF-8 was stored and relayed as it came, and crashed the other
// players' clients when they wrote it into a record.
TEST_F(Properties, AnInvalidNicknameIsRefusedWithItsReasonAndTheRoomNeverSeesIt) {
  // Used in two ways: as it stands it must be accepted, and with one letter added it must be
  // refused as too long.
  const std::string twelveCjk =
      "\xE5\xB1\xB1\xE7\x94\xB0\xE5\xA4\xAA\xE9\x83\x8E\xE8\x8A\xB1\xE5\xAD\x90"
      "\xE6\xA1\x9C\xE6\xA2\x85\xE6\x9D\xBE\xE7\xAB\xB9\xE9\xB6\xB4\xE4\xBA\x80";
  ConnectionId b = 1000;  // above the harness's own numbers
  // Four different faults: a byte that UTF-8 never uses, an overlong encoding, a line break, and a
  // name one character too long.
  for (const std::string& bad : {std::string("Ada\xFF"), std::string("\xC0\xAF\xC0\xAF"),
                                 std::string("Ada\nBob"), twelveCjk + "x"}) {
    SCOPED_TRACE(bad);
    // Incrementing b here gives every pass a new connection number, 1001 first, and the creator a
    // new name.
    ConnectionId a = Create("a" + std::to_string(++b));
    // b is connected by hand so that its Hello can carry the bad name and its Welcome can still be
    // read.
    server.OnConnected(b, now);
    Send(b, Hello{kProtocolVersion, "1", "b", bad});
    auto answer = Take(b);
    // The Welcome comes first and the refusal second: a bad name costs the player its name, not
    // its connection.
    ASSERT_EQ(answer.size(), 2u);
    EXPECT_TRUE(std::holds_alternative<Welcome>(answer[0])) << "the connection goes on";
    const auto& refusal = std::get<Refusal>(answer[1]);
    EXPECT_EQ(refusal.reason, Reason::InvalidNickname);
    EXPECT_EQ(refusal.op, static_cast<std::uint8_t>(Op::Hello));

    Send(b, JoinRandom{});
    auto joined = TakeOf<JoinedRoom>(b);
    ASSERT_EQ(joined.size(), 1u);
    EXPECT_EQ(joined[0].players[1].nickname, "");
    auto entered = TakeOf<PlayerEntered>(a);
    ASSERT_EQ(entered.size(), 1u);
    EXPECT_EQ(entered[0].player.nickname, "") << "the others see an empty name, not the bytes";

    // Nor can it be set later; a valid name of twelve CJK characters can.
    Send(b, SetNickname{bad});
    auto refused = TakeOf<Refusal>(b);
    ASSERT_EQ(refused.size(), 1u);
    EXPECT_EQ(refused[0].reason, Reason::InvalidNickname);
    EXPECT_THAT(TakeOf<NicknameChanged>(a), IsEmpty());
    Send(b, SetNickname{twelveCjk});
    auto changed = TakeOf<NicknameChanged>(a);
    ASSERT_EQ(changed.size(), 1u);
    EXPECT_EQ(changed[0].nickname, twelveCjk);
    // Both have to leave so that the room closes. Otherwise JoinRandom in the next pass would pick
    // this older room, and the new creator would never see b enter.
    Send(a, LeaveRoom{});
    Send(b, LeaveRoom{});
  }
}

// ---- the state stream ------------------------------------------------------------------------

using Stream = ServerTest;

// Six players each stream one object for five ticks. Each must get about one batch per tick
// holding the other five entries, not a separate message per sender.
TEST_F(Stream, EachRecipientGetsOneBatchPerTickWithEveryOtherPlayersEntries) {
  // Index i holds actor i + 1, which the view numbers below depend on: (i + 1) * kViewsPerActor +
  // 1 lies in that actor's own block.
  std::vector<ConnectionId> ids{Create("p1")};
  for (int i = 2; i <= 6; ++i) ids.push_back(Join("p" + std::to_string(i)));
  for (std::size_t i = 0; i < ids.size(); ++i) {
    Send(ids[i], InstantiateRequest{static_cast<ViewId>((i + 1) * kViewsPerActor + 1), "Avatar", {},
                                    Quaternion{1, 0, 0, 0}});
  }
  for (ConnectionId id : ids) Take(id);

  for (int tick = 0; tick < 5; ++tick) {
    Advance(0.1);
    for (std::size_t i = 0; i < ids.size(); ++i) {
      ViewId view = static_cast<ViewId>((i + 1) * kViewsPerActor + 1);
      // The value is the tick number, so the last batch can be recognised by its 4.0.
      Send(ids[i], StreamUpdate{{StreamEntry{view, Args({Value(static_cast<float>(tick))})}}},
           Channel::Unreliable);
    }
  }
  // Lets the deadline of the last tick pass, in case its batch is still waiting.
  Advance(0.2);
  for (std::size_t i = 0; i < ids.size(); ++i) {
    auto batches = TakeOf<StreamBatch>(ids[i]);
    // The first tick's batches go out by deadline while the server learns who streams.
    ASSERT_GE(batches.size(), 5u);
    // Five ticks give five batches, plus at most one more where the first tick was split.
    ASSERT_LE(batches.size(), 6u);
    // Just the last batch is checked for completeness, because by then the server knows all six
    // streamers; early ones may lack some.
    const StreamBatch& last = batches.back();
    ASSERT_EQ(last.entries.size(), ids.size() - 1);
    for (const auto& e : last.entries) {
      EXPECT_NE(e.sender, ActorOf(ids[i])) << "nobody gets its own entries back";
      EXPECT_EQ(Unpack(e.values), ValueList{Value(4.0f)});
    }
  }
}

// The server learns who streams and holds a batch until all of them have sent. c owns no object
// and never streams, so it is not waited for and serves as the observer.
TEST_F(Stream, ABatchWaitsForTheStreamingPlayersAndGoesOutWithoutOneThatFellSilent) {
  ConnectionId a = Create("a");
  ConnectionId b = Join("b");
  ConnectionId c = Join("c");
  Send(a, InstantiateRequest{100001, "Avatar", {}, Quaternion{1, 0, 0, 0}});
  Send(b, InstantiateRequest{200001, "Avatar", {}, Quaternion{1, 0, 0, 0}});
  auto update = [&](ConnectionId id, ViewId view) {
    Send(id, StreamUpdate{{StreamEntry{view, Args({Value(1)})}}}, Channel::Unreliable);
  };
  // Learn that a and b stream.
  update(a, 100001);
  update(b, 200001);
  // Passes the deadline of the learning round, so its batch is out and can be discarded.
  Advance(0.15);
  for (ConnectionId id : {a, b, c}) Take(id);

  update(a, 100001);
  EXPECT_THAT(TakeOf<StreamBatch>(c), IsEmpty()) << "b has not sent its update for the tick yet";
  update(b, 200001);
  // No time has passed since b's update: the last expected entry sends the batch at once, not the
  // deadline.
  auto batch = TakeOf<StreamBatch>(c);
  ASSERT_EQ(batch.size(), 1u);
  EXPECT_EQ(batch[0].entries.size(), 2u);

  update(a, 100001);  // b stays silent this time
  Advance(0.03);
  EXPECT_THAT(TakeOf<StreamBatch>(c), IsEmpty());
  // Nothing is sent after 0.03 seconds and the batch is there after 0.06, so the deadline lies
  // between the two; a changed tick length or deadline needs new steps here.
  Advance(0.03);
  batch = TakeOf<StreamBatch>(c);
  ASSERT_EQ(batch.size(), 1u) << "the deadline sends what is there";
  EXPECT_EQ(batch[0].entries.size(), 1u);
}

// ---- liveness ---------------------------------------------------------------------------------

using Liveness = ServerTest;

// Follows one player through both time limits: silence past inactiveAfter marks it, any message
// clears the mark, and silence past dropAfter removes it and closes its connection.
TEST_F(Liveness, ASilentPlayerTurnsInactiveThenActiveAgainWhenHeardThenLeavesIfSilentTooLong) {
  ConnectionId a = Create("a");
  ConnectionId b = Join("b");
  // Moves time on while a alone keeps talking, so b is the only one whose silence grows.
  auto keepAlive = [&](double seconds) {
    for (double t = 0; t < seconds; t += 0.5) {
      Advance(0.5);
      Send(a, KeepAlive{});
    }
  };
  // Several keep-alive periods of silence are not enough.
  keepAlive(4);
  EXPECT_THAT(TakeOf<PlayerInactive>(a), IsEmpty());
  // Together with the first four seconds this makes inactiveAfter + 0.5 seconds of silence for b.
  keepAlive(server.settings().inactiveAfter - 4 + 0.5);
  // Both learn it, the silent player too (whose link may work one way), at one place in the
  // room's traffic.
  for (ConnectionId id : {a, b}) {
    auto inactive = TakeOf<PlayerInactive>(id);
    ASSERT_EQ(inactive.size(), 1u);
    EXPECT_EQ(inactive[0].actor, 2);
    EXPECT_TRUE(inactive[0].inactive);
  }

  // Even a time request on the unreliable channel counts as being heard; no KeepAlive is needed.
  Send(b, TimeRequest{now}, Channel::Unreliable);
  for (ConnectionId id : {a, b}) {
    auto inactive = TakeOf<PlayerInactive>(id);
    ASSERT_EQ(inactive.size(), 1u);
    EXPECT_FALSE(inactive[0].inactive);
  }

  // The silence is counted afresh from that time request, so the full dropAfter has to pass again.
  keepAlive(server.settings().dropAfter + 1);
  EXPECT_THAT(TakeOf<PlayerLeft>(a), ElementsAre(::testing::Field(&PlayerLeft::actor, 2)));
  EXPECT_EQ(link.closed[b], Reason::Timeout);
  EXPECT_EQ(server.RoomOf(a)->players().size(), 1u);
}

// The request is answered outside any room. The client's time comes back unchanged, and the
// server's equals `now` exactly because the clock does not move between request and answer.
TEST_F(Liveness, TheServerTimeAnswersEchoTheClientTime) {
  ConnectionId a = Connect("a");
  Send(a, TimeRequest{12.5}, Channel::Unreliable);
  auto reply = TakeOf<TimeReply>(a);
  ASSERT_EQ(reply.size(), 1u);
  EXPECT_EQ(reply[0].clientTime, 12.5);
  EXPECT_EQ(reply[0].serverTime, now);
}

}  // namespace
}  // namespace scramble::net::testing
