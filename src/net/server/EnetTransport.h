#pragma once
/// The room service over ENet (UDP): a server host and client connections.
///
/// Only the transport's Enet*.cpp files know ENet; no ENet type leaves them. Channel 0 carries the
/// reliable ordered messages, channel 1 the unreliable sequenced ones. ENet keeps its own
/// time, so this transport is real-time by nature: the server host stamps its handler's calls
/// with a monotonic clock since the host started, and clients stamp arrivals on the clock
/// passed to `Poll`.
///
/// Threads: a host and its connections are used from one thread at a time.

#include "net/server/Transport.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace scramble::net {

struct ServerSettings;

struct RegionAddress {
  std::string host;  ///< name or dotted address
  std::uint16_t port = 0;
};

/// ENet's datagram size (its default MTU): a message up to about this size goes in one datagram.
inline constexpr std::size_t kEnetDatagramBytes = 1400;
/// ENet's most peers per host.
inline constexpr std::size_t kMaxHostPeers = 4095;

/// A UDP server on a port that hosts one server-side handler (a region's `RoomServer`).
class EnetServerHost {
 public:
  struct Stats {
    std::uint64_t datagramsIn = 0;   ///< ENet packets received (messages)
    std::uint64_t datagramsOut = 0;  ///< ENet packets queued, one per recipient
    std::uint64_t rounds = 0;        ///< calls of `Service`
    // What went over the socket: UDP datagrams (ENet puts several messages, acknowledgements
    // and its own pings into one) and the system calls that carried them.
    std::uint64_t udpDatagramsIn = 0;
    std::uint64_t udpDatagramsOut = 0;
    std::uint64_t receiveCalls = 0;
    std::uint64_t sendCalls = 0;
    std::uint64_t udpDatagramsDropped = 0;  ///< sent by ENet, never handed to the kernel (buffer full, or refused)
    // What the host refused to hold for its peers.
    std::uint64_t sendsFailed = 0;         ///< messages ENet would not queue (each also told to the handler)
    std::uint64_t fellBehind = 0;          ///< connections closed for what waited to go to them
    std::uint64_t reassemblyClosed = 0;    ///< connections closed for holding more than a message in reassembly
    std::uint64_t connectsRefused = 0;     ///< connect requests dropped before ENet saw them
    std::uint64_t halfOpenDropped = 0;     ///< handshakes dropped to make room for newer ones
    std::size_t mostQueuedBytes = 0;       ///< the most one connection was counted holding
    /// The most ENet was counted holding for one connection: the rest of a long queue waits
    /// in the host, since ENet walks all it holds for a peer on every round.
    std::size_t mostHandedBytes = 0;

    /// Adds `other`'s traffic counts (the datagrams, rounds, system calls and drops above).
    void AddTraffic(const Stats& other);
  };
  /// What one connection may make the host hold, and how the host takes new connections. A
  /// peer's queue is what ENet holds for it (waiting to be sent, or sent and not yet
  /// acknowledged; at most about 128 KB, counted from ENet's lists whenever what it was handed
  /// since the last count could pass that) and the reliable messages waiting in the host for
  /// ENet to take them; a message that would take the queue over a bound is not queued, and
  /// the peer is closed with `FellBehind` at the end of the round. Handshakes that have not
  /// completed ("half-open") are bounded per address and in total: a connect request over a
  /// bound drops the oldest half-open handshake of its address, or over the host's bound the
  /// oldest of the address holding the most, so that a new one always finds a slot and a real
  /// client's handshake outlives a flood from other addresses; an address's connect requests
  /// beyond its rate are dropped before ENet spends anything on them.
  struct PeerLimits {
    std::size_t maxQueuedBytes = 4 << 20;
    std::size_t maxQueuedReliable = 8192;
    std::size_t maxHalfOpenPerAddress = 64;
    std::size_t maxHalfOpen = 512;
    double handshakeTimeout = 5;         ///< seconds a half-open handshake is kept
    double connectsPerSecondPerAddress = 50;
    double connectBurstPerAddress = 200;
  };
  /// Rounds follow each other at least this far apart while traffic keeps arriving, so that
  /// a round reads and sends many datagrams at once: ENet walks every peer of the host a few
  /// times a round, whatever the traffic.
  static constexpr double kDefaultRoundInterval = 0.0005;
  using HandlerFactory = std::function<std::unique_ptr<ServerHandler>(ServerLink&)>;

  /// Binds `port` on every interface (0: a free port, see `port()`). `error` is set and
  /// `ok()` false when the port cannot be bound. `maxConnections` is capped at
  /// `kMaxHostPeers`; `connectionsPerAddress` (0: no limit of its own) also counts
  /// connections still in their handshake. A message from a client is at most
  /// `kMaxClientMessageBytes`, and after each round that is all a connection's reassembly may
  /// hold (one that holds more is closed with `Oversized`); a message to a client is at most
  /// `kMaxServerMessageBytes`.
  EnetServerHost(std::uint16_t port, const HandlerFactory& make, std::size_t maxConnections = 4000,
                 std::size_t connectionsPerAddress = 0);
  ~EnetServerHost();
  EnetServerHost(const EnetServerHost&) = delete;
  EnetServerHost& operator=(const EnetServerHost&) = delete;

  void SetPeerLimits(const PeerLimits& limits);
  /// The limits that a room server's settings give its hosts.
  static PeerLimits PeerLimitsFor(const ServerSettings& settings);
  const PeerLimits& peerLimits() const;

  bool ok() const;
  const std::string& error() const;
  std::uint16_t port() const;
  ServerHandler& handler();

  /// One round: waits up to `waitMs` for traffic (but no less than what is left of the round
  /// interval since the last round began, unless `waitMs` is shorter), hands every event to the
  /// handler, ticks it and sends what it queued. The datagrams of a round go out together.
  void Service(int waitMs);
  /// The least time from one round's start to the next one's, seconds (0: none).
  void SetRoundInterval(double seconds);
  /// Whether the socket's datagrams go in batches (the default) or one per system call, as
  /// ENet's own functions send them: off only to measure what the batching is worth.
  void SetSocketBatching(bool on);
  /// Services until `stop` is set.
  void Run(const std::atomic<bool>& stop);
  /// Seconds since the host started (or since `SetClockOrigin`): the server clock.
  double Now() const;
  /// Counts the server clock from `origin`: the workers of one server share one clock, so a
  /// client that moves between them keeps its estimate of the server time.
  void SetClockOrigin(std::chrono::steady_clock::time_point origin);
  const Stats& stats() const;
  /// Bytes that connections hold in ENet's buffers: messages in reassembly or not yet handed over.
  std::size_t WaitingBytes() const;
  /// Bytes queued to every peer: waiting to be sent, or sent and not yet acknowledged.
  std::size_t QueuedBytes() const;
  /// Handshakes under way (connect requests taken, not yet completed).
  std::size_t HalfOpen() const;
  /// The host's UDP socket, for a caller that waits for traffic on several hosts at once (and
  /// then services each with `Service(0)`); -1 when the port could not be bound.
  int socketHandle() const;

  struct Impl;

 private:
  std::unique_ptr<Impl> impl_;
};

/// One UDP socket from which a client opens connections: one for a game peer, many for a
/// load generator. A host for one connection is serviced by that connection's `Poll` and
/// `Flush`; a host for many is serviced by its owner, once per round, with `Service` (before
/// polling the connections) and `Flush` (after sending), so that a round costs one pass over
/// the host's peers rather than one per connection.
class EnetClientHost {
 public:
  /// `bindHost`: the local address to send from (empty: any; a test on loopback picks
  /// 127.0.0.x to stand for another machine).
  explicit EnetClientHost(std::size_t maxConnections = 1, const std::string& bindHost = "");
  ~EnetClientHost();
  /// A connection in progress, or nullptr with `error` set (unknown host name, no socket).
  std::unique_ptr<ClientConnection> Connect(const RegionAddress& address, std::string& error);
  /// Receives what arrived for every connection of this host.
  void Service();
  void Flush();

  struct Impl;

 private:
  std::shared_ptr<Impl> impl_;
};

/// Connects to regions by their addresses (from the deployment settings), one socket per
/// connection.
class EnetConnector : public ClientConnector {
 public:
  /// `workers`: optionally, every worker's address per region (the deployment settings'
  /// "workerAddresses"); a connection then goes to one of them at random, which spreads the
  /// players over the server's workers. An address whose last connection never opened (a node
  /// that died) is passed over for `kAvoidFailedFor` seconds while any other is left.
  explicit EnetConnector(std::map<std::string, RegionAddress> regions,
                         std::map<std::string, std::vector<RegionAddress>> workers = {});
  std::unique_ptr<ClientConnection> Connect(std::string_view region, std::string& error) override;
  std::unique_ptr<ClientConnection> ConnectRedirected(std::string_view region, std::string_view host,
                                                      std::uint16_t port, std::string& error) override;

 public:
  static constexpr double kAvoidFailedFor = 30;

 private:
  struct Failures;
  std::unique_ptr<ClientConnection> ConnectTo(const RegionAddress& address, std::string& error,
                                              std::shared_ptr<Failures> failures = nullptr);

  std::map<std::string, RegionAddress> regions_;
  std::map<std::string, std::vector<RegionAddress>> workers_;
  std::uint64_t spread_;  // picks the worker of each new connection
  std::shared_ptr<Failures> failures_;  // addresses whose connection never opened, and when
};

}  // namespace scramble::net
