// A player whose connection ends without a leave: held (inactive) until its drop time, and its
// place taken back by a new connection that shows the resume token of its Welcome, with what
// the old connection never delivered.

#include "ServerHarness.h"

#include <gmock/gmock.h>

namespace scramble::net::testing {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

class Resume : public ServerTest {
 protected:
  Resume() : ServerTest(Kept(50)) {}
  static ServerSettings Kept(std::uint32_t messages) {
    ServerSettings s;
    s.maxResumeBacklogMessages = messages;
    return s;
  }
  struct Player {
    ConnectionId id = kNoConnection;
    std::string user;
    std::string token;
    std::uint32_t received = 0;  // reliable messages after its Welcome, as a client counts them
  };

  /// Says Hello on a new connection (a resume when `resumeOf` is given) and returns its Welcome.
  Welcome Hello(Player& p, const Player* resumeOf = nullptr, std::string room = "r", std::int32_t actor = 0,
                std::uint32_t received = 0) {
    p.id = next_++;
    server.OnConnected(p.id, now);
    net::Hello h{kProtocolVersion, "1", p.user, "nick-" + p.user};
    if (resumeOf) {
      h.resumeToken = resumeOf->token;
      h.resumeRoom = std::move(room);
      h.resumeActor = actor;
      h.resumeReceived = received;
    }
    Send(p.id, h);
    auto& sent = link.sent[p.id];
    EXPECT_FALSE(sent.empty());
    auto w = DecodeServerMessage(sent.front().bytes);
    EXPECT_TRUE(w.ok() && std::holds_alternative<Welcome>(*w.message));
    sent.erase(sent.begin());
    Welcome welcome = std::get<Welcome>(*w.message);
    if (!welcome.resumeToken.empty()) p.token = welcome.resumeToken;
    return welcome;
  }
  Player Enter(const std::string& user, bool create) {
    Player p{kNoConnection, user, {}, 0};
    Hello(p);
    if (create) {
      Send(p.id, CreateRoom{"r", true, true, 0, {}});
    } else {
      Send(p.id, JoinRandom{});
    }
    Read(p);
    return p;
  }
  /// What reached the player since the last read, counted as its client counts.
  std::vector<ServerMessage> Read(Player& p) {
    std::uint32_t reliable = 0;
    for (auto& s : link.sent[p.id]) reliable += s.channel == Channel::Reliable;
    p.received += reliable;
    return Take(p.id);
  }
  void Confirm(Player& p) { Send(p.id, KeepAlive{p.received}); }
  ConnectionId next_ = 1000;
};

TEST_F(Resume, ALostConnectionHoldsThePlayerInactiveUntilTheDropTimeAndALeaveRemovesAtOnce) {
  Player a = Enter("a", true);
  Player b = Enter("b", false);
  Player c = Enter("c", false);
  Read(a);
  Send(b.id, InstantiateRequest{200001, "Avatar", {}, Quaternion{1, 0, 0, 0}});
  Send(b.id, SetPlayerProperties{2, {Table{{"s", Value(3)}}, {}}});
  Read(a);
  server.OnDisconnected(b.id, now);
  // Marked inactive at once, everything it had kept.
  auto marks = TakeOf<PlayerInactive>(a.id);
  ASSERT_EQ(marks.size(), 1u);
  EXPECT_EQ(marks[0].actor, 2);
  EXPECT_TRUE(marks[0].inactive);
  const ServerRoom& room = *server.FindRoom("r");
  ASSERT_EQ(room.players().size(), 3u);
  EXPECT_TRUE(room.players()[1].inactive);
  EXPECT_EQ(room.OwnerOf(200001), 2);
  EXPECT_EQ(room.players()[1].properties.Find("s")->Get<int>(), 3);
  // An explicit leave goes at once, and so does a client that closes its connection itself.
  Send(c.id, LeaveRoom{});
  EXPECT_EQ(room.players().size(), 3u - 1);
  EXPECT_EQ(TakeOf<PlayerLeft>(a.id).size(), 1u);
  Player d = Enter("d", false);
  Read(a);
  server.OnDisconnectedFor(d.id, Reason::ClientRequested, now);
  EXPECT_EQ(room.players().size(), 2u);
  EXPECT_EQ(TakeOf<PlayerLeft>(a.id).size(), 1u);
  EXPECT_THAT(TakeOf<PlayerInactive>(a.id), IsEmpty());
  // The held player leaves at its drop time, counted from when it was last heard.
  for (double t = 1; t < server.settings().dropAfter; t += 1) Confirm(a), Advance(1, 0.5);
  EXPECT_THAT(TakeOf<PlayerLeft>(a.id), IsEmpty());
  Confirm(a), Advance(1.5, 0.5);
  auto left = TakeOf<PlayerLeft>(a.id);
  ASSERT_EQ(left.size(), 1u);
  EXPECT_EQ(left[0].actor, 2);
  EXPECT_EQ(server.FindRoom("r")->players().size(), 1u);
  EXPECT_EQ(server.stats().held, 1u);
}

TEST_F(Resume, ANewConnectionTakesThePlaceBackWithWhatTheOldOneNeverDeliveredInOrder) {
  Player a = Enter("a", true);
  Player b = Enter("b", false);
  Read(a);
  Confirm(b);
  // What b's client got before its link went: then the link dies; a keeps talking.
  Send(a.id, SetRoomProperties{{Table{{"k", Value(1)}}, {}}});
  const std::uint32_t hadBeforeTheCut = b.received + 1;  // the first change arrived
  Read(b);
  Send(a.id, SetRoomProperties{{Table{{"k", Value(2)}}, {}}});  // lost in flight
  server.OnDisconnected(b.id, now);
  Send(a.id, RpcRequest{5, "Chat", RpcKind::AllViaServer, Pack({})});
  Send(a.id, SetRoomProperties{{Table{{"k", Value(3)}}, {}}});
  Advance(2);
  Read(a);
  Player b2{kNoConnection, "b", {}, 0};
  Welcome w = Hello(b2, &b, "r", 2, hadBeforeTheCut);
  EXPECT_TRUE(w.resumed);
  EXPECT_NE(b2.token, b.token) << "a new token for the next resume";
  auto missed = Take(b2.id);
  std::vector<std::string> kinds;
  for (auto& m : missed) kinds.emplace_back(OpName(static_cast<std::uint8_t>(std::visit([](auto& x) { return x.kOp; }, m))));
  EXPECT_THAT(kinds, ElementsAre("RoomPropertiesChanged", "PlayerInactive", "RpcRelay", "RoomPropertiesChanged",
                                 "PlayerInactive"))
      << "the change lost in flight, the mark, the call and the change after it, then the mark cleared";
  // The same player, active again, on the new connection; the others saw no leave and no join.
  std::int32_t actor = 0;
  EXPECT_EQ(server.RoomOf(b2.id, &actor), server.FindRoom("r"));
  EXPECT_EQ(actor, 2);
  EXPECT_FALSE(server.FindRoom("r")->players()[1].inactive);
  auto seen = Read(a);
  EXPECT_EQ(seen.size(), 1u);
  EXPECT_THAT(TakeOf<PlayerLeft>(a.id), IsEmpty());
  // It goes on as before: what it sends is its player's.
  Send(b2.id, SetPlayerProperties{2, {Table{{"x", Value(1)}}, {}}});
  EXPECT_EQ(TakeOf<PlayerPropertiesChanged>(a.id).size(), 1u);
  EXPECT_EQ(server.stats().resumed, 1u);
}

TEST_F(Resume, AStillOpenOldConnectionIsClosedWhenANewOneTakesThePlaceBack) {
  Player a = Enter("a", true);
  Player b = Enter("b", false);
  Read(b);
  Player b2{kNoConnection, "b", {}, 0};
  EXPECT_TRUE(Hello(b2, &b, "r", 2, b.received).resumed);
  EXPECT_EQ(link.closed[b.id], Reason::Resumed);
  EXPECT_EQ(server.connectionCount(), 2u);
  // Its end, reported later by the transport, changes nothing.
  server.OnDisconnected(b.id, now);
  EXPECT_FALSE(server.FindRoom("r")->players()[1].inactive);
  EXPECT_THAT(TakeOf<PlayerInactive>(a.id), IsEmpty());
}

TEST_F(Resume, AMasterRoleLostToTheMarkStaysWithItsNewHolder) {
  Player a = Enter("a", true);
  Player b = Enter("b", false);
  Read(a);
  server.OnDisconnected(a.id, now);
  EXPECT_EQ(server.FindRoom("r")->master, 2);
  Player a2{kNoConnection, "a", {}, 0};
  ASSERT_TRUE(Hello(a2, &a, "r", 1, a.received).resumed);
  EXPECT_EQ(server.FindRoom("r")->master, 2);
  EXPECT_FALSE(server.FindRoom("r")->players()[0].inactive);
  auto switched = TakeOf<MasterSwitched>(b.id);
  ASSERT_EQ(switched.size(), 1u) << "one hand-over, at the mark";
  EXPECT_EQ(switched[0].actor, 2);
}

TEST_F(Resume, BadTokensAreRefusedAndTheConnectionGoesOnAsAFreshOne) {
  Player a = Enter("a", true);
  Player b = Enter("b", false);
  Player other = Enter("other", false);
  Read(b);
  server.OnDisconnected(b.id, now);
  Player forged{kNoConnection, "b", std::string(32, 'f'), 0};
  // b took its place back once: that token is used.
  Player used = b;
  {
    Player first{kNoConnection, "b", {}, 0};
    ASSERT_TRUE(Hello(first, &b, "r", 2, b.received).resumed);
    server.OnDisconnected(first.id, now);
    b.token = first.token;  // its client read nothing more before this link went too
  }
  struct Case {
    const char* what;
    std::string user;
    const Player* token;
    std::string room;
    std::int32_t actor;
  };
  const Case cases[] = {
      {"a forged token", "b", &forged, "r", 2},
      {"a token already used", "b", &used, "r", 2},
      {"another user's token", "mallory", &b, "r", 2},
      {"a token shown for another room", "b", &b, "elsewhere", 2},
      {"a token shown for another player", "b", &b, "r", 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Player p{kNoConnection, c.user, {}, 0};
    Welcome w = Hello(p, c.token, c.room, c.actor, 0);
    EXPECT_FALSE(w.resumed);
    auto refusals = TakeOf<Refusal>(p.id);
    ASSERT_EQ(refusals.size(), 1u);
    EXPECT_EQ(refusals[0].reason, Reason::BadResumeToken);
    EXPECT_EQ(server.RoomOf(p.id), nullptr) << "a fresh connection, outside any room";
    EXPECT_FALSE(link.closed.count(p.id));
  }
  // None of them touched b's place: it still takes it back with its own token.
  EXPECT_TRUE(server.FindRoom("r")->players()[1].inactive);
  Player back{kNoConnection, "b", {}, 0};
  EXPECT_TRUE(Hello(back, &b, "r", 2, b.received).resumed);
  (void)a, (void)other;
}

TEST_F(Resume, AfterTheDropOrPastWhatTheServerKeepsTheResumeIsRefusedAndThePlayerIsOut) {
  Player a = Enter("a", true);
  Player b = Enter("b", false);
  Player c = Enter("c", false);
  Read(b);
  Read(c);
  server.OnDisconnected(b.id, now);
  server.OnDisconnected(c.id, now);
  // c misses more than the server keeps for it.
  for (std::uint32_t i = 0; i <= server.settings().maxResumeBacklogMessages; ++i) {
    Send(a.id, RpcRequest{5, "Chat", RpcKind::All, Pack({})});
    if (i % 10 == 0) Confirm(a), Advance(0.1);
  }
  Player c2{kNoConnection, "c", {}, 0};
  EXPECT_FALSE(Hello(c2, &c, "r", 3, c.received).resumed);
  EXPECT_EQ(TakeOf<Refusal>(c2.id).at(0).reason, Reason::BadResumeToken);
  EXPECT_EQ(server.FindRoom("r")->players().size(), 2u) << "c is out";
  // b comes back after its drop time.
  for (double t = 0; t <= server.settings().dropAfter; t += 1) Confirm(a), Advance(1, 0.5);
  ASSERT_EQ(server.FindRoom("r")->players().size(), 1u) << "b is out";
  Player b2{kNoConnection, "b", {}, 0};
  EXPECT_FALSE(Hello(b2, &b, "r", 2, b.received).resumed);
  EXPECT_EQ(TakeOf<Refusal>(b2.id).at(0).reason, Reason::BadResumeToken);
  EXPECT_EQ(server.stats().resumesRefused, 2u);
}

}  // namespace
}  // namespace scramble::net::testing
