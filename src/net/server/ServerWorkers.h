#pragma once
/// `ServerWorkers`: one region's room server on several cores and past one ENet host's peers.
///
/// N workers, each a thread with its own ENet host on its own UDP port (or several, when a
/// worker holds more peers than one ENet host takes) and its own `RoomServer`. A room lives on exactly one worker, and its relay runs on that worker's thread
/// alone, without locks. What must be shared (room names, random join, the room list, seats and
/// loads, redirect tokens) is in one `RoomDirectory`. Clients reach any worker (the deployment
/// settings publish every worker's address; a full worker sends a new connection on to one with
/// room) and are redirected to the worker of the room they join or create. Every worker counts
/// the server clock from the same instant.
///
/// Time: every worker reads the server clock from `WorkerOptions::clock` (by default the seconds
/// since the workers were made), whatever its hosts' own clocks say: a test moves it by hand.
///
/// Counters: each worker copies its counters under a lock after every service round, so any
/// thread may read `snapshot` while the workers run.

#include "net/server/EnetTransport.h"
#include "net/server/InProcessDirectory.h"
#include "net/server/RoomDirectory.h"
#include "net/server/RoomServer.h"

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace scramble::net {

struct WorkerOptions {
  std::size_t workers = 1;
  /// Host h of worker i binds `basePort + h * workers + i` (the first hosts take the ports
  /// from `basePort` up, one per worker; with 0: each a free port, see `ServerWorkers::port`)...
  std::uint16_t basePort = 0;
  /// ...or, when this lists one address per worker, the port of address i, and the ports of
  /// `publishedHosts[i]` for the worker's further hosts (a worker that needs more hosts than
  /// are published is an error): every port a redirect names is one the settings publish.
  /// Redirects then name the published host; otherwise only the port (the client keeps its host).
  std::vector<WorkerAddress> published;
  std::vector<std::vector<WorkerAddress>> publishedHosts;
  /// Every worker's limits; `maxConnections` is per worker.
  ServerSettings settings;
  /// ENet peers per worker. Past one host's maximum the worker runs several hosts, each on a
  /// port of its own, serviced by the worker's one thread; clients reach the others by
  /// redirects.
  std::size_t hostPeers = 4000;
  std::size_t hostsPerWorker = 0;      ///< 0: as many as `hostPeers` needs
  std::size_t peersPerAddress = 0;     ///< ENet's own per-address count (0: none)
  /// Each host's least time between rounds, seconds (negative: the host's default).
  double roundInterval = -1;
  /// Each host batches its socket's datagrams (see EnetSocketBatch); off only to measure what
  /// the batching is worth.
  bool socketBatching = true;
  /// Runs first on each worker's thread (to pin it to a CPU, for instance).
  std::function<void(std::size_t worker)> onThreadStart;
  /// Seconds on the server clock (called from every worker's thread). Null: the steady clock's
  /// seconds since the workers were made.
  std::function<double()> clock;
  /// Makes the directory the workers share. Null: an `InProcessDirectory` of their own.
  std::function<std::unique_ptr<RoomDirectory>(std::size_t workers, RoomDirectory::Limits)> directory;
};

class ServerWorkers {
 public:
  explicit ServerWorkers(WorkerOptions options);
  ~ServerWorkers();
  ServerWorkers(const ServerWorkers&) = delete;
  ServerWorkers& operator=(const ServerWorkers&) = delete;

  /// False (with `error`) when a port could not be bound; nothing runs then.
  bool ok() const { return error_.empty(); }
  const std::string& error() const { return error_; }
  std::size_t size() const { return workers_.size(); }
  /// The worker's first port: the one clients may be given.
  std::uint16_t port(std::size_t worker) const;
  std::size_t hostsPerWorker() const { return hostsPerWorker_; }
  std::uint16_t port(std::size_t worker, std::size_t host) const;
  RoomDirectory& directory() { return *directory_; }

  /// Starts every worker's thread. `Stop` (or the destructor) ends and joins them.
  void Start();
  void Stop();
  /// Seconds on the server clock that every worker shares.
  double Now() const;

  struct Snapshot {
    ServerStats stats;
    EnetServerHost::Stats host;
    std::size_t connections = 0;
    std::size_t rooms = 0;
    /// Rooms by phase and their players, counted every quarter of a second (a walk over the
    /// worker's rooms), so a little behind `rooms`.
    RoomCensus census;
    double cpuSeconds = 0;  ///< the worker thread's CPU time
    std::uint64_t rounds = 0;
  };
  /// One worker's counters as of its last service round.
  Snapshot snapshot(std::size_t worker) const;
  /// Every worker's counters added up (CPU seconds too).
  Snapshot Total() const;

 private:
  struct Worker;
  void Run(Worker& w);

  WorkerOptions options_;
  std::string error_;
  std::size_t hostsPerWorker_ = 1;
  std::chrono::steady_clock::time_point origin_ = std::chrono::steady_clock::now();
  std::unique_ptr<RoomDirectory> directory_;
  std::mutex logMutex_;
  std::vector<std::unique_ptr<Worker>> workers_;
  std::atomic<bool> stop_{false};
  bool started_ = false;
};

}  // namespace scramble::net
