// What a hostile client can make the room server hold, through the real server and ENet on
// loopback: connection slots, reassembly buffers and the room cache. Other machines are stood
// for by 127.0.0.x addresses.

#include "EnetWireHarness.h"
#include "PeerHarness.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

namespace scramble::net::testing {
namespace {

TEST(ConnectionLimits, SlotsHeldByIdleOrHostileConnectionsDoNotKeepANewPlayerOut) {
  ServerSettings settings = QuietSettings();
  settings.maxConnections = 8;
  settings.maxConnectionsPerAddress = 4;
  EnetRoomServer s(settings, settings.maxConnections + 8, settings.maxConnectionsPerAddress + 8);
  ASSERT_TRUE(s.host.ok()) << s.host.error();
  const std::uint16_t port = s.host.port();

  // One machine opens ten connections that say Hello and keep alive: four keep a slot.
  Machine attacker("127.0.0.2");
  for (int i = 0; i < 10; ++i) attacker.Connect(port);
  auto settled = [&](Machine& m) {
    return std::all_of(m.clients.begin(), m.clients.end(), [](auto& c) { return c->connected || c->closed; });
  };
  ASSERT_TRUE(PumpUntil(s, {&attacker}, 5, [&] { return settled(attacker); }));
  Pump(s, {&attacker}, 0.3);  // the server's refusals follow the handshake
  std::size_t open = 0;
  for (auto& c : attacker.clients) {
    if (c->closed) {
      EXPECT_EQ(c->closeReason, Reason::TooManyConnections);
    } else {
      ++open;
      c->Send(HelloFrom("bot"));
    }
  }
  Pump(s, {&attacker}, 0.2);
  for (auto& c : attacker.clients) {
    if (c->closed) continue;
    EXPECT_NE(c->Last<Welcome>(), nullptr);
  }
  EXPECT_EQ(open, 4u);
  EXPECT_EQ(s.server->connectionCount(), 4u);

  // A second machine takes the server's remaining slots, and its connections stay busy.
  Machine second("127.0.0.3");
  for (int i = 0; i < 4; ++i) second.Connect(port);
  ASSERT_TRUE(PumpUntil(s, {&attacker, &second}, 5, [&] { return settled(second); }));
  for (auto& c : second.clients) c->Send(HelloFrom("bot"));
  Pump(s, {&attacker, &second}, 0.4);
  for (auto* m : {&attacker, &second}) {
    for (auto& c : m->clients) {
      if (!c->closed) c->Send(KeepAlive{});
    }
  }
  ASSERT_EQ(s.server->connectionCount(), 8u);

  // The player gets in: an idle lobby connection makes way, and the player plays.
  Machine phone("127.0.0.1");
  WireClient& player = phone.Connect(port);
  ASSERT_TRUE(PumpUntil(s, {&attacker, &second, &phone}, 5, [&] { return player.connected || player.closed; }));
  ASSERT_FALSE(player.closed) << ReasonName(player.closeReason);
  player.Send(HelloFrom("player"));
  player.Send(CreateRoom{"mine", true, true, 4, {}});
  ASSERT_TRUE(PumpUntil(s, {&attacker, &second, &phone}, 5, [&] { return player.Last<JoinedRoom>() != nullptr; }));
  EXPECT_FALSE(player.closed);
  EXPECT_LE(s.server->connectionCount(), 8u);
  EXPECT_EQ(s.server->stats().evicted, 1u);
  std::size_t evicted = 0;
  for (auto* m : {&attacker, &second}) {
    for (auto& c : m->clients) evicted += c->closed && c->closeReason == Reason::TooManyConnections && c->Last<Welcome>();
  }
  EXPECT_EQ(evicted, 1u) << "exactly one connection that was in made way";
}

// The allowance is kept per address. Twelve connections from one address use up theirs, and a
// player from another address who connects at the same moment is not affected.
TEST(ConnectionLimits, AConnectFloodFromOneAddressIsCutAndOthersStillConnect) {
  ServerSettings settings = QuietSettings();
  settings.connectsPerSecondPerAddress = 2;
  settings.connectBurstPerAddress = 3;
  EnetRoomServer s(settings);
  ASSERT_TRUE(s.host.ok()) << s.host.error();
  Machine flood("127.0.0.5", 12);
  for (int i = 0; i < 12; ++i) flood.Connect(s.host.port());
  Machine phone("127.0.0.1");
  WireClient& player = phone.Connect(s.host.port());
  auto settled = [&] {
    return player.connected && std::all_of(flood.clients.begin(), flood.clients.end(),
                                           [](auto& c) { return c->connected || c->closed; });
  };
  ASSERT_TRUE(PumpUntil(s, {&flood, &phone}, 5, settled));
  Pump(s, {&flood, &phone}, 0.2);
  std::size_t cut = 0;
  for (auto& c : flood.clients) {
    if (!c->closed) continue;
    ++cut;
    EXPECT_EQ(c->closeReason, Reason::RateLimitExceeded);
  }
  // Of the twelve, three pass as the burst. Requiring eight to be cut leaves space for one more,
  // let in by the refill of two a second while the test runs.
  EXPECT_GE(cut, 8u) << "a burst of three, and about two a second after it";
  EXPECT_FALSE(player.closed);
  player.Send(HelloFrom("player"));
  ASSERT_TRUE(PumpUntil(s, {&flood, &phone}, 5, [&] { return player.Last<Welcome>() != nullptr; }));
}

TEST(ConnectionLimits, AConnectionThatNeverJoinsARoomIsClosedAndAPlayerInARoomIsNot) {
  ServerSettings settings = QuietSettings();
  settings.lobbyIdleLimit = 0.5;
  EnetRoomServer s(settings);
  ASSERT_TRUE(s.host.ok()) << s.host.error();
  Machine m("127.0.0.1");
  WireClient& idle = m.Connect(s.host.port());
  WireClient& player = m.Connect(s.host.port());
  ASSERT_TRUE(PumpUntil(s, {&m}, 5, [&] { return idle.connected && player.connected; }));
  idle.Send(HelloFrom("idle"));
  // Entering the lobby does not count as being in a room, so this connection is still subject to
  // the idle limit.
  idle.Send(JoinLobby{});
  player.Send(HelloFrom("player"));
  player.Send(CreateRoom{"", true, true, 4, {}});
  // Both keep alive; only the one outside any room is closed.
  auto t0 = Clock::now();
  // The next time is counted from t0 in steps of 0.1 seconds, so both clients send a keep-alive
  // about ten times a second. Silence therefore cannot be why the idle one is closed.
  double nextKeepAlive = 0;
  ASSERT_TRUE(PumpUntil(s, {&m}, 5, [&] {
    if (Since(t0) >= nextKeepAlive) {
      idle.Send(KeepAlive{});
      player.Send(KeepAlive{});
      nextKeepAlive += 0.1;
    }
    return idle.closed;
  }));
  EXPECT_EQ(idle.closeReason, Reason::Idle);
  // Runs on for longer than the 0.5 second limit, so the player has had ample time to be closed if
  // the limit applied to it.
  Pump(s, {&m}, 0.8);
  EXPECT_FALSE(player.closed);
  EXPECT_NE(player.Last<JoinedRoom>(), nullptr);
  EXPECT_EQ(s.server->stats().idleClosed, 1u);
}

// ---- reassembly ---------------------------------------------------------------------------------

TEST(MessageLimits, AHugeMessageCostsTheServerAtMostTheProtocolMaximumPerConnection) {
  // Looks at the size limit from both sides: a message far above it is stopped while it is being
  // put together, and one exactly at it gets through to the server.
  EnetRoomServer s(QuietSettings());
  ASSERT_TRUE(s.host.ok()) << s.host.error();
  Machine m("127.0.0.1");
  constexpr int kSenders = 4;
  for (int i = 0; i < kSenders; ++i) m.Connect(s.host.port());
  ASSERT_TRUE(PumpUntil(s, {&m}, 5, [&] {
    return std::all_of(m.clients.begin(), m.clients.end(), [](auto& c) { return c->connected; });
  }));
  for (auto& c : m.clients) c->Send(HelloFrom("big"));
  // Each sends a message of 8 MB: ENet splits it into thousands of fragments. None may make the
  // server set aside more than a whole message's worth, and nothing of it is delivered.
  Bytes huge(8 * 1024 * 1024, 0x42);
  // A valid message code at the front, so that the size is what stops the message.
  huge[0] = static_cast<std::uint8_t>(Op::RpcRequest);
  for (auto& c : m.clients) c->connection->Send(Channel::Reliable, huge);
  std::size_t most = 0;
  auto t0 = Clock::now();
  // Reads the waiting bytes in every round and keeps the highest value. A single reading at the
  // end could miss a peak that had already been released.
  while (Since(t0) < 1.5) {
    s.host.Service(1);
    m.Pump();
    most = std::max(most, s.host.WaitingBytes());
  }
  // The bound grows with the number of senders: two full messages' worth for each of the four.
  EXPECT_LE(most, kSenders * 2 * std::size_t{kMaxClientMessageBytes});
  EXPECT_EQ(s.server->stats().expelled, 0u) << "the message never reached the server";

  // A message at the protocol's limit still arrives whole (and is judged by the server).
  Machine ok("127.0.0.1");
  WireClient& c = ok.Connect(s.host.port());
  ASSERT_TRUE(PumpUntil(s, {&ok}, 5, [&] { return c.connected; }));
  c.Send(HelloFrom("limit"));
  // Exactly the largest size allowed. The zeros after the code do not form a valid RPC, so
  // Malformed shows that the server received and decoded it, where a message that was too large
  // would have given another outcome.
  Bytes limit(kMaxClientMessageBytes, 0);
  limit[0] = static_cast<std::uint8_t>(Op::RpcRequest);
  c.connection->Send(Channel::Reliable, limit);
  ASSERT_TRUE(PumpUntil(s, {&ok}, 5, [&] { return c.closed; }));
  EXPECT_EQ(c.closeReason, Reason::Malformed) << "heard, and refused for what it says";
}

// ---- the room cache -----------------------------------------------------------------------------

TEST(CacheShares, OnePlayersBufferedFloodLeavesTheMasterItsAvatarAndTheChatBuffered) {
  // One player fills the room's cache until it is refused. The test then shows that the limit is
  // shared out by player, because the others can still store their own events.
  ServerSettings settings = QuietSettings();
  settings.maxCachedEvents = 256;
  settings.maxCachedBytes = 32 * 1024;
  // The rate limits are raised far out of reach, so that the flood meets the limit of the cache
  // and not the one on messages or bytes.
  settings.messagesPerSecond = 1e5;
  settings.messageBurst = 1e5;
  settings.bytesPerSecond = 1e8;
  settings.byteBurst = 1e8;
  settings.refusalsPerSecond = 1e5;
  EnetRoomServer s(settings);
  ASSERT_TRUE(s.host.ok()) << s.host.error();
  Machine m("127.0.0.1");
  WireClient& master = m.Connect(s.host.port());
  WireClient& flooder = m.Connect(s.host.port());
  WireClient& chatter = m.Connect(s.host.port());
  ASSERT_TRUE(PumpUntil(s, {&m}, 5, [&] { return master.connected && flooder.connected && chatter.connected; }));
  master.Send(HelloFrom("master"));
  master.Send(CreateRoom{"r", true, true, 4, {}});
  // The room must exist before the other two ask for a random one, otherwise their joins would
  // fail.
  ASSERT_TRUE(PumpUntil(s, {&m}, 5, [&] { return master.Last<JoinedRoom>() != nullptr; }));
  // The flooder is served first and becomes actor 2, which makes the chatter actor 3. The check on
  // the sender near the end relies on this order.
  for (WireClient* c : {&flooder, &chatter}) {
    c->Send(HelloFrom("p"));
    c->Send(JoinRandom{});
  }
  ASSERT_TRUE(PumpUntil(s, {&m}, 5, [&] { return flooder.Last<JoinedRoom>() && chatter.Last<JoinedRoom>(); }));

  // The flooder buffers chat lines on a scene view until the server refuses to keep more.
  const ViewId scene = 1;
  // 400 calls of 200 characters are 80000 bytes, over both the 32768 bytes and the 256 events
  // allowed for the whole room, so a refusal has to come before the loop's calls are used up.
  for (int i = 0; i < 400; ++i) {
    flooder.Send(RpcRequest{scene, "Chat", RpcKind::AllBuffered, Pack({Value(std::string(200, 'x'))})});
  }
  ASSERT_TRUE(PumpUntil(s, {&m}, 5, [&] {
    const Refusal* r = flooder.Last<Refusal>();
    return r && r->reason == Reason::CacheFull;
  }));
  // Lets the rest of the flood arrive, so that the cache is under full pressure when the others
  // send.
  Pump(s, {&m}, 0.2);

  // The master still creates its avatar and the other player's chat is still kept.
  master.Send(InstantiateRequest{ViewId{1 * kViewsPerActor + 1}, "Avatar", {1, 2, 3}, {1, 0, 0, 0}});
  chatter.Send(RpcRequest{scene, "Chat", RpcKind::AllBuffered, Pack({Value(std::string("hello"))})});
  Pump(s, {&m}, 0.3);
  // Neither player may have received a refusal at any point. If one did, its text is printed.
  for (WireClient* c : {&master, &chatter}) {
    const Refusal* r = c->Last<Refusal>();
    EXPECT_EQ(r, nullptr) << (r ? r->text : "");
  }
  // A late joiner is sent both.
  WireClient& late = m.Connect(s.host.port());
  ASSERT_TRUE(PumpUntil(s, {&m}, 5, [&] { return late.connected; }));
  late.Send(HelloFrom("late"));
  late.Send(JoinRandom{});
  ASSERT_TRUE(PumpUntil(s, {&m}, 5, [&] { return late.Last<JoinedRoom>() != nullptr; }));
  // The cached events follow the room snapshot, so the test waits a little longer before it counts
  // them.
  Pump(s, {&m}, 0.3);
  EXPECT_EQ(late.Count<InstantiateRelay>(), 1u);
  bool chatKept = false;
  for (auto& msg : late.received) {
    // Sender 3 is the chatter. Its line must be there among the many from the flooder.
    if (auto* rpc = std::get_if<RpcRelay>(&msg); rpc && rpc->sender == 3) chatKept = true;
  }
  EXPECT_TRUE(chatKept);
  // The chatter sent a single line, so a count above one means that some of the flooder's lines
  // were kept as well.
  EXPECT_GT(late.Count<RpcRelay>(), 1u) << "the flooder keeps its own share";
}

}  // namespace
}  // namespace scramble::net::testing
