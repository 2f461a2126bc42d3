#pragma once
// A connection that speaks the wire protocol itself, as an attacker (or a bare player) would:
// it sends encoded client messages and keeps every server message it decodes, in order.

#include "net/server/EnetTransport.h"
#include "net/wire/MessageCodec.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <variant>
#include <vector>

namespace scramble::net::testing {

struct WireClient {
  std::unique_ptr<ClientConnection> connection;
  std::vector<ServerMessage> received;
  bool connected = false;
  bool closed = false;
  Reason closeReason = Reason::None;

  template <class M>
  void Send(const M& m, Channel channel = Channel::Reliable) {
    connection->Send(channel, Encode(m));
  }
  /// Takes in the connection's events (and empties `events`); a server message that does not
  /// decode fails the test.
  void Take(std::vector<TransportEvent>& events) {
    for (TransportEvent& e : events) {
      if (e.type == TransportEvent::Type::Connected) connected = true;
      if (e.type == TransportEvent::Type::Disconnected) {
        closed = true;
        closeReason = e.reason;
      }
      if (e.type == TransportEvent::Type::Received) {
        auto d = DecodeServerMessage(e.data);
        EXPECT_TRUE(d.ok()) << d.text;
        if (d.ok()) received.push_back(std::move(*d.message));
      }
    }
    events.clear();
  }
  /// Polls a connection of its own (not one serviced with others by a shared host).
  void Poll() {
    if (!connection) return;
    std::vector<TransportEvent> events;
    connection->Poll(0, events);
    Take(events);
    connection->Flush();
  }
  template <class M>
  const M* Last() const {
    for (auto it = received.rbegin(); it != received.rend(); ++it) {
      if (auto* m = std::get_if<M>(&*it)) return m;
    }
    return nullptr;
  }
  template <class M>
  std::size_t Count() const {
    return static_cast<std::size_t>(
        std::count_if(received.begin(), received.end(), [](auto& m) { return std::holds_alternative<M>(m); }));
  }
};

}  // namespace scramble::net::testing
