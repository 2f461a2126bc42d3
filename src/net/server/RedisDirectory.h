#pragma once
/// `RedisDirectory`: the room directory of a whole region, kept in Redis and shared by every
/// server process ("node") of the region.
///
/// Every change that must be atomic (a create with a name unique in the region, a seat reserved
/// without overfilling, a random join that never picks a full, closed, hidden or dead room, a
/// close, a leave, a seat in a room by name, a token issued or redeemed) is one Lua script run by Redis. Rooms are found
/// oldest first, as in one process.
///
/// Nodes: each process registers as a node with a lease (renewed every `leaseRenew` seconds,
/// lost after `leaseLifetime` without renewal), the public addresses of its workers and its
/// load. Every node reaps the nodes whose lease is gone: their rooms, names and seats leave the
/// directory. A node that finds its own lease gone (it was cut off from Redis too long) takes no
/// join into its old rooms (they are gone from the directory; their names may be someone
/// else's by now), lets their matches run on, and registers again as a new node.
///
/// Threads: a worker asks Redis itself (on a connection of its own thread, with a short
/// timeout) only for what it must answer a client with: a create, a random join, a room list, a
/// token issued or redeemed. Changes that answer nobody (a seat taken or freed, a room's flags,
/// a room closed, a reservation given back) are queued and sent by the node's own thread, in
/// order. A relayed message never leads to a directory call. While Redis cannot be reached,
/// workers do not wait for it: creates and joins are refused at once with a reason, running
/// rooms carry on, and the queued changes go out once Redis answers again (dropped if the lease
/// was lost meanwhile: those rooms are no longer in the directory).

#include "net/server/RoomDirectory.h"

#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <thread>
#include <unordered_map>

namespace scramble::net {

struct RedisSettings {
  std::string host = "127.0.0.1";
  std::uint16_t port = 6379;
  std::string password;      ///< AUTH, when not empty
  std::uint32_t database = 0;  ///< SELECT
  std::string region = "us";   ///< keys are "scramble:<region>:..."
  double commandTimeout = 0.25;  ///< seconds a worker waits for one answer
  double leaseRenew = 1;         ///< seconds between lease renewals (and reaping rounds)
  double leaseLifetime = 3;      ///< a lease not renewed for this long is lost
  /// The host clients reach this node at (in redirects to its workers); empty: the host the
  /// client already reached.
  std::string publicHost;
};

class RedisDirectory final : public RoomDirectory {
 public:
  /// Log lines of the node (registration, lost lease, Redis unreachable and back).
  using Log = std::function<void(const std::string& event, const std::string& detail)>;
  RedisDirectory(std::size_t workers, Limits limits, RedisSettings settings, Log log = {});
  ~RedisDirectory() override;

  /// Registers the node and starts its thread (after the workers' addresses are set). False
  /// with `error` when Redis cannot be reached or refuses the login.
  bool Start(std::string& error);

  /// Also tells the region at once: no node sends a join to this one's rooms from then on.
  void SetDraining(bool draining) override;
  WorkerAddress address(std::size_t worker) const override;
  /// The least-loaded worker of the region (players seated), unless the one asked is within
  /// the placement slack of it.
  std::size_t PlaceRoom(std::size_t worker) const override;
  std::string Unavailable() const override;
  AddResult AddRoom(const std::string& name, std::size_t worker, const std::string& appVersion, bool open,
                    bool visible, std::uint32_t maxPlayers, bool pending, std::uint64_t& id) override;
  bool ActivateRoom(const std::string& name, std::uint64_t id, bool open, bool visible,
                    std::uint32_t maxPlayers) override;
  void RemoveRoom(const std::string& name, std::uint64_t id) override;
  void SetFlags(const std::string& name, std::uint64_t id, bool open, bool visible) override;
  void SeatTaken(const std::string& name, std::uint64_t id) override;
  void SeatFreed(const std::string& name, std::uint64_t id) override;
  std::string NewRoomName() override;
  std::optional<Found> ReserveRandomSeat(const std::string& appVersion, std::size_t worker) override;
  NamedSeat ReserveNamedSeat(const std::string& name, const std::string& appVersion, std::size_t worker,
                             Found& found) override;
  std::vector<ListedRoom> List(const std::string& appVersion, std::size_t max) const override;
  std::optional<std::string> Issue(Reservation reservation, std::size_t issuerWorker, ConnectionId issuer) override;
  RedeemResult Redeem(std::string_view token, std::size_t worker, std::string_view userId, double now,
                      Reservation& out) override;
  void Release(const Reservation& reservation) override;
  void Sweep(double) override {}  // the node's thread sweeps expired tokens
  std::size_t roomCount() const override;
  std::size_t outstandingTokens() const override;
  std::uint32_t SeatsOf(const std::string& name) const override;
  /// Published and forgotten through the node's queue; found with one script.
  void PublishResume(const std::string& token, const ResumePlace& place) override;
  void ForgetResume(const std::string& token) override;
  std::optional<ResumePlace> FindResume(std::string_view token) const override;

  /// This node's id in the region (0 before `Start`); a new one after a lost lease.
  std::uint64_t node() const { return node_.load(); }
  bool reachable() const { return reachable_.load(); }

  struct Counters {
    std::uint64_t operations = 0;  ///< scripts run (workers' and the node thread's)
    std::uint64_t failures = 0;    ///< of those, not answered (Redis unreachable, timeout)
    std::uint64_t refusedUnreachable = 0;  ///< worker calls refused without asking: Redis down
    std::uint64_t leasesLost = 0;
    std::uint64_t nodesReaped = 0;
    std::uint64_t queued = 0;   ///< changes waiting for the node thread now
    std::uint64_t dropped = 0;  ///< queued changes dropped (queue full, or lease lost)
    /// Workers' script latencies, by upper bound in seconds (kLatencyBounds), the last: more.
    std::vector<std::uint64_t> latency;
    double latencySum = 0;
  };
  static const std::vector<double>& LatencyBounds();
  Counters counters() const;

 private:
  struct Connection;
  struct Reply;
  struct Change {
    std::string script;
    std::vector<std::string> args;
  };
  struct Place {
    std::uint64_t node = 0;
    std::size_t worker = 0;
  };

  /// Runs script `name` with `args` on the calling thread's connection; false when Redis did
  /// not answer (and then marks it unreachable).
  bool Run(const std::string& name, const std::vector<std::string>& args, Reply& out) const;
  /// Runs queued changes on the node thread's connection, pipelined; how many were applied.
  std::size_t RunBatch(const std::vector<Change>& batch);
  Connection& ThreadConnection() const;
  void Enqueue(std::string script, std::vector<std::string> args);
  void NodeLoop();
  bool Register(Connection& c);
  std::string AddressesText() const;
  std::string ConnectionsText() const;
  Place PlaceOf(std::size_t worker) const;
  std::size_t WorkerOf(std::uint64_t node, std::size_t worker) const;
  void Record(double seconds, bool ok) const;

  RedisSettings settings_;
  Log log_;
  std::atomic<std::uint64_t> node_{0};
  mutable std::atomic<bool> reachable_{false};
  std::atomic<bool> stop_{false};
  std::thread thread_;

  mutable std::mutex connectionsMutex_;
  mutable std::unordered_map<std::thread::id, std::unique_ptr<Connection>> connections_;

  mutable std::mutex queueMutex_;
  std::condition_variable queueReady_;
  std::deque<Change> queue_;

  mutable std::mutex placesMutex_;
  mutable std::vector<Place> remote_;                       // worker number - workers() -> place
  mutable std::map<std::pair<std::uint64_t, std::size_t>, std::size_t> remoteIndex_;
  mutable std::map<std::uint64_t, std::vector<WorkerAddress>> nodeAddresses_;  // from the nodes' records
  std::string instance_;  // this registration's secret, held as the lease's value

  mutable std::mutex countersMutex_;
  mutable Counters counters_;
};

}  // namespace scramble::net
