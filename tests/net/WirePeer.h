#pragma once
// A player that speaks the wire protocol itself over ENet, on a socket of its own, to a server
// on loopback; it can move to another worker or node as a client following a redirect does.

#include "WireClient.h"
#include "net/server/EnetTransport.h"

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace scramble::net::testing {

/// A player speaking the wire protocol itself, on a socket of its own; it can move to another
/// worker as a client following a redirect does.
struct Peer : WireClient {
  explicit Peer(std::string user) : user(std::move(user)) {}
  std::string user;
  std::unique_ptr<EnetClientHost> host;
  std::uint16_t port = 0;

  void Connect(std::uint16_t to) {
    if (connection) connection->Close();
    connection.reset();
    host = std::make_unique<EnetClientHost>(1);
    std::string error;
    connection = host->Connect(RegionAddress{"127.0.0.1", to}, error);
    ASSERT_NE(connection, nullptr) << error;
    port = to;
    connected = closed = false;
    received.clear();
  }
  template <class M>
  void Send(const M& m, Channel channel = Channel::Reliable) {
    WireClient::Send(m, channel);
    connection->Flush();
  }
  void Hello(const std::string& token = {}) { Send(net::Hello{kProtocolVersion, "1", user, "nick-" + user, token}); }
  void Pump() { Poll(); }
};

/// Pumps the peers (the workers run on their own threads) until `done` or `seconds` pass.
inline bool Until(std::vector<Peer*> peers, double seconds, const std::function<bool()>& done) {
  auto t0 = std::chrono::steady_clock::now();
  while (std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count() < seconds) {
    for (Peer* p : peers) p->Pump();
    if (done()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return done();
}

/// Connects to a worker and says Hello; true once welcomed.
inline bool Welcomed(Peer& p, std::uint16_t port, const std::string& token = {}) {
  p.Connect(port);
  if (!Until({&p}, 5, [&] { return p.connected; })) return false;
  p.Hello(token);
  return Until({&p}, 5, [&] { return p.Last<Welcome>() != nullptr; });
}

}  // namespace scramble::net::testing
