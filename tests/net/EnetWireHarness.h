#pragma once
// The room server on a real ENet host, and clients that speak the wire protocol themselves (as
// an attacker, or a bare player, would), several to a socket bound to a loopback address that
// stands for a machine of its own.

#include "WireClient.h"
#include "net/server/EnetTransport.h"
#include "net/server/RoomServer.h"
#include "net/wire/MessageCodec.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace scramble::net::testing {

using Clock = std::chrono::steady_clock;

inline double Since(Clock::time_point t0) { return std::chrono::duration<double>(Clock::now() - t0).count(); }

/// A room server on an ENet host on a free port.
struct EnetRoomServer {
  explicit EnetRoomServer(ServerSettings settings, std::size_t hostPeers = 64, std::size_t perAddress = 0)
      : settings_(std::move(settings)),
        host(0, [this](ServerLink& l) {
          auto s = std::make_unique<RoomServer>(settings_, l);
          server = s.get();
          return s;
        }, hostPeers, perAddress) {}
  ServerSettings settings_;
  RoomServer* server = nullptr;
  EnetServerHost host;
};

/// Client connections from one local address, serviced together.
struct Machine {
  explicit Machine(const std::string& address, std::size_t connections = 16) : host(connections, address) {}
  WireClient& Connect(std::uint16_t port) {
    std::string error;
    auto& c = clients.emplace_back(std::make_unique<WireClient>());
    c->connection = host.Connect(RegionAddress{"127.0.0.1", port}, error);
    EXPECT_NE(c->connection, nullptr) << error;
    return *c;
  }
  void Pump() {
    host.Service();
    std::vector<TransportEvent> events;
    for (auto& c : clients) {
      if (!c->connection) continue;
      c->connection->Poll(0, events);
      c->Take(events);
    }
    host.Flush();
  }
  EnetClientHost host;
  std::vector<std::unique_ptr<WireClient>> clients;
};

/// Services the server and the machines until `done` or `seconds` pass.
inline bool PumpUntil(EnetRoomServer& s, std::vector<Machine*> machines, double seconds, const std::function<bool()>& done) {
  auto t0 = Clock::now();
  while (Since(t0) < seconds) {
    s.host.Service(1);
    for (Machine* m : machines) m->Pump();
    if (done()) return true;
  }
  return done();
}

inline void Pump(EnetRoomServer& s, std::vector<Machine*> machines, double seconds) {
  PumpUntil(s, std::move(machines), seconds, [] { return false; });
}

inline ServerSettings QuietSettings() {
  ServerSettings settings;
  settings.log = [](std::string_view) {};
  return settings;
}

inline Hello HelloFrom(const std::string& user) { return Hello{kProtocolVersion, "1", user, user}; }

}  // namespace scramble::net::testing
