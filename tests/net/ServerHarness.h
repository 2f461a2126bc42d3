#pragma once
// A room server on a link that records what it sends, with helpers that speak the protocol
// for a handful of test clients.

#include "net/wire/MessageCodec.h"
#include "net/server/RoomServer.h"

#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace scramble::net::testing {

class RecordingLink : public ServerLink {
 public:
  struct Sent {
    Channel channel;
    Bytes bytes;
  };
  void Send(ConnectionId to, Channel channel, ByteSpan bytes) override {
    sent[to].push_back(Sent{channel, Bytes(bytes.begin(), bytes.end())});
  }
  void Disconnect(ConnectionId who, Reason reason) override { closed[who] = reason; }

  std::map<ConnectionId, std::vector<Sent>> sent;
  std::map<ConnectionId, Reason> closed;
};

class ServerTest : public ::testing::Test {
 protected:
  explicit ServerTest(ServerSettings settings = {}) : server(WithLog(std::move(settings)), link) {}

  /// A connection that has said Hello; its Welcome is already taken.
  ConnectionId Connect(const std::string& user = "user", const std::string& appVersion = "1") {
    ConnectionId id = nextId_++;
    server.OnConnected(id, now);
    Send(id, Hello{kProtocolVersion, appVersion, user, "nick-" + user});
    Take(id);
    return id;
  }

  template <class M>
  void Send(ConnectionId id, const M& m, Channel channel = Channel::Reliable) {
    server.OnReceived(id, channel, Encode(m), now);
  }

  /// Everything sent to a connection since the last take, decoded.
  std::vector<ServerMessage> Take(ConnectionId id) {
    std::vector<ServerMessage> out;
    for (auto& s : link.sent[id]) {
      auto d = DecodeServerMessage(s.bytes);
      EXPECT_TRUE(d.ok()) << "the server sent an undecodable message: " << d.text;
      if (d.ok()) out.push_back(std::move(*d.message));
    }
    link.sent[id].clear();
    return out;
  }

  /// The messages of one kind sent to a connection since the last take (others are dropped).
  template <class M>
  std::vector<M> TakeOf(ConnectionId id) {
    std::vector<M> out;
    for (auto& m : Take(id)) {
      if (auto* p = std::get_if<M>(&m)) out.push_back(std::move(*p));
    }
    return out;
  }

  /// A connected player that created a room; returns its connection.
  ConnectionId Create(const std::string& user, CreateRoom options = {}) {
    ConnectionId id = Connect(user);
    if (options.name.empty()) options.name = "room-of-" + user;
    Send(id, options);
    Take(id);
    return id;
  }

  /// A connected player that joined by random join; returns its connection.
  ConnectionId Join(const std::string& user) {
    ConnectionId id = Connect(user);
    Send(id, JoinRandom{});
    Take(id);
    return id;
  }

  std::int32_t ActorOf(ConnectionId id) const {
    std::int32_t actor = 0;
    server.RoomOf(id, &actor);
    return actor;
  }

  /// Advances the clock in steps of `step`, ticking the server at each.
  void Advance(double seconds, double step = 0.01) {
    double end = now + seconds;
    while (now + 1e-9 < end) {
      now = std::min(end, now + step);
      server.Tick(now);
    }
  }

  bool Logged(const std::string& text) const {
    for (auto& line : log) {
      if (line.find(text) != std::string::npos) return true;
    }
    return false;
  }

  RecordingLink link;
  std::vector<std::string> log;
  double now = 100;
  RoomServer server;

 private:
  ServerSettings WithLog(ServerSettings s) {
    s.log = [this](std::string_view line) { log.emplace_back(line); };
    return s;
  }
  ConnectionId nextId_ = 1;
};

}  // namespace scramble::net::testing
