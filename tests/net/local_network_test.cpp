// The simulated network: timing, the two channels under loss, duplicates and jitter, link
// failure, and the same run for the same seed.

#include "net/server/LocalNetwork.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace scramble::net {
namespace {

using ::testing::ElementsAre;

/// Records what reaches the server side and answers every message with the same bytes.
class Echo : public ServerHandler {
 public:
  struct Got {
    double at;
    Channel channel;
    std::uint32_t number;
  };
  explicit Echo(ServerLink& link) : link_(link) {}
  void OnConnected(ConnectionId id, double now) override { connects.push_back({id, now}); }
  // Echoes before it may close, so the message that reaches the `closeAfter` count is still
  // answered. Payloads must begin with a varint, as Numbered writes them.
  void OnReceived(ConnectionId id, Channel channel, ByteSpan bytes, double now) override {
    WireReader r(bytes);
    got.push_back(Got{now, channel, r.VarU32()});
    link_.Send(id, channel, bytes);
    if (closeAfter && got.size() == closeAfter) link_.Disconnect(id, Reason::ServerShutdown);
  }
  void OnDisconnected(ConnectionId id, double now) override { disconnects.push_back({id, now}); }
  void Tick(double) override { ++ticks; }

  std::vector<std::pair<ConnectionId, double>> connects, disconnects;
  std::vector<Got> got;
  std::size_t closeAfter = 0;
  int ticks = 0;

 private:
  ServerLink& link_;
};

Bytes Numbered(std::uint32_t n) {
  WireWriter w;
  w.VarU32(n);
  return w.Take();
}

// Reads back what Numbered wrote. A Connected event has no number to read, so callers check the
// type or for empty data first.
std::uint32_t NumberOf(const TransportEvent& e) {
  WireReader r(e.data);
  return r.VarU32();
}

// One network with one echo server and one client. The constructor only asks for the connection;
// it opens while Run polls, so a test runs for a while before it sends.
struct Harness {
  explicit Harness(LocalNetworkSettings s) : net(s) {
    echo = static_cast<Echo*>(&net.AddHost("test", [](ServerLink& l) { return std::make_unique<Echo>(l); }));
    std::string error;
    conn = net.Connect("test", error);
  }
  /// Polls every `step` seconds until `until`, collecting what the client receives.
  void Run(double until, double step = 0.001) {
    // `until` is a point on the network clock, not a length of time, since `t` carries over
    // between calls. Adding steps rounds, so `t` may end past it by up to one step.
    while (t < until) {
      t += step;
      conn->Poll(t, events);
    }
  }
  std::vector<std::uint32_t> Received(Channel channel) const {
    std::vector<std::uint32_t> out;
    for (auto& e : events) {
      if (e.type == TransportEvent::Type::Received && e.channel == channel) out.push_back(NumberOf(e));
    }
    return out;
  }
  // Declared before `conn` so that the client connection is destroyed first, while its network
  // still exists.
  LocalNetwork net;
  Echo* echo = nullptr;
  std::unique_ptr<ClientConnection> conn;
  std::vector<TransportEvent> events;
  double t = 0;
};

TEST(LocalNetwork, DeliveriesTakeExactlyTheLinkLatency) {
  LocalNetworkSettings s;
  s.link.latency = 0.05;
  Harness h(s);
  h.Run(0.2);
  ASSERT_EQ(h.echo->connects.size(), 1u);
  // The connect reaches the server after one latency, 0.05, and the answer reaches the client
  // after another, at 0.1. Both follow from the link and not from the poll times.
  EXPECT_DOUBLE_EQ(h.echo->connects[0].second, 0.05);
  ASSERT_EQ(h.events.size(), 1u);
  EXPECT_EQ(h.events[0].type, TransportEvent::Type::Connected);
  EXPECT_DOUBLE_EQ(h.events[0].receivedAt, 0.1);

  h.conn->Send(Channel::Reliable, Numbered(7));
  h.Run(0.5);
  ASSERT_EQ(h.echo->got.size(), 1u);
  // Sent at about 0.2, so it arrives at 0.25 and its echo at 0.3. The tolerance covers rounding in
  // the summed steps.
  EXPECT_NEAR(h.echo->got[0].at, 0.25, 1e-9);
  ASSERT_EQ(h.events.size(), 2u);
  EXPECT_NEAR(h.events[1].receivedAt, 0.3, 1e-9);
  EXPECT_GT(h.echo->ticks, 90) << "the servers tick on the network clock";
}

TEST(LocalNetwork, ReliableMessagesArriveOnceAndInOrderThroughLossDuplicatesAndJitter) {
  LocalNetworkSettings s;
  s.link = LinkSettings{0.03, 0.02, 0.3, 0.2};
  Harness h(s);
  h.Run(0.2);
  for (std::uint32_t i = 0; i < 300; ++i) {
    h.conn->Send(Channel::Reliable, Numbered(i));
    h.Run(h.t + 0.002);
  }
  h.Run(h.t + 3);
  std::vector<std::uint32_t> atServer;
  for (auto& g : h.echo->got) atServer.push_back(g.number);
  std::vector<std::uint32_t> expected(300);
  for (std::uint32_t i = 0; i < 300; ++i) expected[i] = i;
  EXPECT_EQ(atServer, expected);
  EXPECT_EQ(h.Received(Channel::Reliable), expected);
  // Shows that the link really did misbehave; on a perfect one the comparisons above would prove
  // little.
  EXPECT_GT(h.net.stats().lost, 50u);
  EXPECT_GT(h.net.stats().duplicated, 30u);
}

TEST(LocalNetwork, UnreliableMessagesMayBeLostButNeverArriveTwiceOrOutOfOrder) {
  LocalNetworkSettings s;
  s.link = LinkSettings{0.03, 0.02, 0.2, 0.2};
  Harness h(s);
  h.Run(0.2);
  for (std::uint32_t i = 0; i < 500; ++i) {
    h.conn->Send(Channel::Unreliable, Numbered(i));
    h.Run(h.t + 0.01);
  }
  h.Run(h.t + 1);
  std::vector<std::uint32_t> atServer;
  for (auto& g : h.echo->got) atServer.push_back(g.number);
  // With a fifth lost, about 400 of the 500 survive, and those overtaken by newer ones come off
  // that. The wide bounds leave room for it.
  EXPECT_LT(atServer.size(), 450u);
  EXPECT_GT(atServer.size(), 150u);
  // is_sorted accepts equal neighbours, so adjacent_find has to rule out repeats; together they
  // demand strictly rising numbers.
  EXPECT_TRUE(std::is_sorted(atServer.begin(), atServer.end()));
  EXPECT_EQ(std::adjacent_find(atServer.begin(), atServer.end()), atServer.end());
  auto back = h.Received(Channel::Unreliable);
  EXPECT_TRUE(std::is_sorted(back.begin(), back.end()));
  EXPECT_EQ(std::adjacent_find(back.begin(), back.end()), back.end());
  EXPECT_GT(h.net.stats().stale, 0u) << "jitter reorders, and the older ones are dropped";
}

TEST(LocalNetwork, TheSameSeedGivesTheSameRunAndAnotherSeedAnother) {
  // Each run builds its own harness, so the seed is the sole difference between runs. The trace
  // keeps arrival times as exact doubles, so one different delay makes two runs unequal.
  auto run = [](std::uint64_t seed) {
    LocalNetworkSettings s;
    s.seed = seed;
    s.link = LinkSettings{0.03, 0.02, 0.2, 0.1};
    Harness h(s);
    h.Run(0.2);
    for (std::uint32_t i = 0; i < 100; ++i) {
      h.conn->Send(i % 2 ? Channel::Reliable : Channel::Unreliable, Numbered(i));
      h.Run(h.t + 0.003);
    }
    h.Run(h.t + 2);
    std::vector<std::pair<double, std::uint32_t>> trace;
    for (auto& g : h.echo->got) trace.emplace_back(g.at, g.number);
    for (auto& e : h.events) trace.emplace_back(e.receivedAt, e.data.empty() ? 0 : NumberOf(e));
    return trace;
  };
  EXPECT_EQ(run(7), run(7));
  EXPECT_NE(run(7), run(8));
}

TEST(LocalNetwork, ACutLinkEndsTheConnectionOnBothSidesAfterTheTimeout) {
  LocalNetworkSettings s;
  s.connectionTimeout = 2;
  Harness h(s);
  h.Run(0.2);
  // Cut at 0.2 with a timeout of 2, the connection should end near 2.2: still open at 2.1, gone by
  // 2.5.
  h.net.Cut(h.net.connections().front());
  h.conn->Send(Channel::Reliable, Numbered(1));
  h.Run(2.1);
  EXPECT_TRUE(h.echo->disconnects.empty());
  h.Run(2.5);
  ASSERT_EQ(h.echo->disconnects.size(), 1u);
  ASSERT_EQ(h.events.back().type, TransportEvent::Type::Disconnected);
  EXPECT_EQ(h.events.back().reason, Reason::Timeout);
  EXPECT_TRUE(h.echo->got.empty());
}

TEST(LocalNetwork, AServerCloseReachesTheClientAfterWhatWasSentBeforeIt) {
  Harness h(LocalNetworkSettings{});
  // The server closes on message 2, after echoing it, so message 3 gets no answer though the
  // client sent it at the same moment.
  h.echo->closeAfter = 2;
  h.Run(0.1);
  h.conn->Send(Channel::Reliable, Numbered(1));
  h.conn->Send(Channel::Reliable, Numbered(2));
  h.conn->Send(Channel::Reliable, Numbered(3));
  h.Run(0.5);
  EXPECT_THAT(h.Received(Channel::Reliable), ElementsAre(1, 2));
  ASSERT_EQ(h.events.back().type, TransportEvent::Type::Disconnected);
  EXPECT_EQ(h.events.back().reason, Reason::ServerShutdown);
  EXPECT_TRUE(h.echo->disconnects.empty()) << "the server's own close is not reported back";
}

TEST(LocalNetwork, WhileHeldLanesKeepTheirWorkAndReleaseItLaneByLaneInOrder) {
  LocalNetworkSettings s;
  s.link.latency = 0.01;
  LocalNetwork net(s);
  auto* echo = static_cast<Echo*>(&net.AddHost("test", [](ServerLink& l) { return std::make_unique<Echo>(l); }));
  LocalNetwork::Lane& first = net.AddLane();
  LocalNetwork::Lane& second = net.AddLane();
  std::string error;
  // From here connects, sends and closes wait in their lane until Release, which works through the
  // lanes in the order they were added.
  net.Hold();
  // The second lane's client connects first, but the first lane's connect is carried out first.
  auto b = net.Connect("test", error, second);
  auto a = net.Connect("test", error, first);
  ASSERT_TRUE(a && b);
  std::vector<TransportEvent> events;
  a->Poll(1, events);
  EXPECT_TRUE(events.empty());
  EXPECT_EQ(net.now(), 0) << "a poll while held does not move the clock";
  EXPECT_TRUE(LocalNetwork::ConnectionsOf(first).empty());
  net.Release();
  ASSERT_EQ(LocalNetwork::ConnectionsOf(first).size(), 1u);
  ASSERT_EQ(LocalNetwork::ConnectionsOf(second).size(), 1u);
  // Ids are given out at release, so the first lane gets the lower one although its client asked
  // second.
  EXPECT_LT(LocalNetwork::ConnectionsOf(first)[0], LocalNetwork::ConnectionsOf(second)[0]);

  net.AdvanceTo(0.1);
  a->Poll(0.1, events);
  b->Poll(0.1, events);
  ASSERT_EQ(events.size(), 2u);  // both connected
  net.Hold();
  // Called against the lane order again, so the order the server sees can come from the lanes
  // alone.
  b->Send(Channel::Reliable, Numbered(2));
  a->Send(Channel::Reliable, Numbered(1));
  a->Close();
  net.Release();
  net.AdvanceTo(0.2);
  ASSERT_EQ(echo->got.size(), 2u);
  EXPECT_EQ(echo->got[0].number, 1u) << "the first lane's send goes out first";
  EXPECT_EQ(echo->got[1].number, 2u);
  EXPECT_EQ(echo->disconnects.size(), 1u) << "the close is carried out after the send before it";
}

TEST(LocalNetwork, AnUnknownRegionIsAnErrorAtOnce) {
  LocalNetwork net;
  std::string error;
  // The null result and the error come from the call itself, with no poll needed.
  EXPECT_EQ(net.Connect("mars", error), nullptr);
  EXPECT_THAT(error, ::testing::HasSubstr("mars"));
}

}  // namespace
}  // namespace scramble::net
