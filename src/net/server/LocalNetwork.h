#pragma once
/// `LocalNetwork`: an in-process network with simulated latency, jitter, loss and duplicates,
/// hosting one `RoomServer` per region.
///
/// It is a discrete-event simulation on a clock that the caller drives: `AdvanceTo(now)` runs
/// every delivery and server tick due by `now`, each at its own exact moment, so a server time
/// stamp or a round trip is as precise as the simulated link makes it. Clients drive it from
/// their world clocks (each poll advances it to the poller's time); worlds stepped in lockstep
/// see one shared timeline. Everything random comes from one generator seeded in the settings:
/// the same seed and the same calls give the same run.
///
/// Channels behave like a UDP transport's: `Reliable` messages that are lost are sent again
/// after a retransmission timeout (arriving later, still in order, never twice); a connection
/// whose reliable message cannot get through within `connectionTimeout` ends on both sides.
/// `Unreliable` messages are lost or duplicated as the link says, and a message older than one
/// already delivered is dropped.

#include "net/server/RoomServer.h"
#include "net/server/Transport.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace scramble::net {

/// One connection's link, the same in both directions.
struct LinkSettings {
  double latency = 0.02;   ///< one-way delay, seconds
  double jitter = 0;       ///< each datagram's delay varies uniformly within ±jitter
  double loss = 0;         ///< chance that a datagram is lost
  double duplicate = 0;    ///< chance that a datagram arrives twice
};

struct LocalNetworkSettings {
  std::uint64_t seed = 1;
  LinkSettings link;                  ///< for new connections
  double serverTickInterval = 0.005;  ///< how often the servers' `Tick` runs
  double connectionTimeout = 10;      ///< reliable delivery given up: the connection ends
};

struct LocalNetworkStats {
  std::uint64_t datagrams = 0;   ///< sent, retransmissions included
  std::uint64_t lost = 0;
  std::uint64_t duplicated = 0;
  std::uint64_t stale = 0;       ///< unreliable datagrams dropped as older than one delivered
  std::uint64_t delivered = 0;   ///< messages handed to a server or a client
};

class LocalNetwork : public ClientConnector {
 public:
  /// A client's side of the network for worlds stepped side by side (`LockstepDriver` with
  /// several threads): while the network is held (`Hold`), what a lane's connections do
  /// (connect, send, close) waits in the lane, and polls hand over what has arrived without
  /// advancing the clock. `Release` then carries out the lanes' waiting work in lane order, on
  /// one thread: the run is the same whichever thread stepped which world.
  class Lane;
  /// A new lane (lanes live as long as the network); released after the lanes made before it.
  Lane& AddLane();
  /// Opens a connection through `lane`; as `Connect` when the network is not held.
  std::unique_ptr<ClientConnection> Connect(std::string_view region, std::string& error, Lane& lane);
  /// The connections a lane has opened, in order (known once their connect was carried out).
  static const std::vector<ConnectionId>& ConnectionsOf(const Lane& lane);
  /// From now until `Release`, lanes hold their connections' work. Call between frames.
  void Hold();
  /// Carries out what the lanes hold, lane by lane, each in the order it came.
  void Release();

  explicit LocalNetwork(LocalNetworkSettings settings = {});
  ~LocalNetwork() override;
  LocalNetwork(const LocalNetwork&) = delete;
  LocalNetwork& operator=(const LocalNetwork&) = delete;

  /// Starts a region's room server. Its clock is this network's.
  RoomServer& AddRegion(std::string region, ServerSettings settings = {});
  /// The room server of a region (nullptr if none, or if the region hosts another handler).
  RoomServer* Server(std::string_view region);
  /// Hosts any server-side handler under a region code (for transport tests and tools).
  using HandlerFactory = std::function<std::unique_ptr<ServerHandler>(ServerLink&)>;
  ServerHandler& AddHost(std::string region, const HandlerFactory& make);

  std::unique_ptr<ClientConnection> Connect(std::string_view region, std::string& error) override;

  /// Runs everything due up to `now` (seconds). Earlier times than the current one are ignored.
  void AdvanceTo(double now);
  double now() const;

  /// The connections in the order they were opened (open or not).
  std::vector<ConnectionId> connections() const;
  /// Changes one connection's link from now on (datagrams in flight keep their timing).
  void SetLink(ConnectionId id, LinkSettings link);
  /// Loses everything sent on the connection from now on, both ways, until restored.
  void Cut(ConnectionId id, bool cut = true);
  /// The connection's link dies now: both ends hear at once that it timed out, and nothing
  /// more gets through it.
  void Sever(ConnectionId id);

  const LocalNetworkStats& stats() const;

  struct Impl;

 private:
  std::shared_ptr<Impl> impl_;
};

}  // namespace scramble::net
