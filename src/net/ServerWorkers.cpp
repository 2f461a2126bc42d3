/*
 * Runs several room servers in one process, each with its own ENet host and thread, joined by one
 * room directory. The constructor opens the hosts and records their addresses in the directory;
 * `Start` then launches the threads and `Stop` joins them. Each thread services its own host and,
 * after every round, copies its counters under a mutex. Readers in other threads see only those
 * copies, not the live servers.
 */
#include "net/ServerWorkers.h"

#include <time.h>

namespace scramble::net {

// Held by `unique_ptr`, so its address stays fixed while the vector grows; the host factories and
// the threads keep raw pointers to it. `server` is owned by `host`.
struct ServerWorkers::Worker {
  std::size_t index = 0;
  RoomServer* server = nullptr;
  std::unique_ptr<EnetServerHost> host;
  std::thread thread;
  mutable std::mutex countersMutex;  // guards `counters`
  Snapshot counters;
};

// Failure is reported through `error_`, not by an exception. Zero workers counts as one, and a
// non-empty list of published addresses must have exactly one entry per worker.
ServerWorkers::ServerWorkers(WorkerOptions options) : options_(std::move(options)) {
  const std::size_t n = std::max<std::size_t>(options_.workers, 1);
  if (!options_.published.empty() && options_.published.size() != n) {
    error_ = "the settings publish " + std::to_string(options_.published.size()) + " worker addresses for " +
             std::to_string(n) + " workers";
    return;
  }
  directory_ = std::make_unique<RoomDirectory>(n, RoomServer::DirectoryLimits(options_.settings));
  ServerSettings settings = options_.settings;
  // The workers log from their own threads into one sink.
  if (auto log = settings.log) {
    // Wraps the caller's log function in a mutex. The wrapper captures `this`, so the servers
    // using it must not outlive this object.
    settings.log = [this, log](std::string_view line) {
      std::lock_guard lock(logMutex_);
      log(line);
    };
  }
  for (std::size_t i = 0; i < n; ++i) {
    auto w = std::make_unique<Worker>();
    w->index = i;
    // A published port comes first, then consecutive ports from the base, then 0 for any free
    // port. With base 7000, worker 2 gets 7002.
    std::uint16_t port = !options_.published.empty() ? options_.published[i].port
                         : options_.basePort != 0    ? static_cast<std::uint16_t>(options_.basePort + i)
                                                     : 0;
    // Tests the sum before narrowing: base 65534 with three workers reaches 65536 at worker 2,
    // which the 16-bit cast would turn into 0.
    if (options_.basePort != 0 && options_.published.empty() && options_.basePort + i > 65535) {
      error_ = "worker " + std::to_string(i) + " would need a port above 65535";
      return;
    }
    Worker* raw = w.get();
    w->host = std::make_unique<EnetServerHost>(
        port,
        [&, raw](ServerLink& link) {
          auto s = std::make_unique<RoomServer>(settings, link, *directory_, raw->index);
          raw->server = s.get();
          return s;
        },
        options_.hostPeers, options_.peersPerAddress);
    if (!w->host->ok() && i > 0 && options_.published.empty() && options_.basePort != 0) {
      // Only the first worker's port is what clients must know (redirects name the others):
      // one taken by something else is replaced by any free one.
      w->host = std::make_unique<EnetServerHost>(
          0,
          [&, raw](ServerLink& link) {
            // Points `server` at the replacement's room server, since the failed host is destroyed
            // by the assignment.
            auto s = std::make_unique<RoomServer>(settings, link, *directory_, raw->index);
            raw->server = s.get();
            return s;
          },
          options_.hostPeers, options_.peersPerAddress);
    }
    if (!w->host->ok()) {
      error_ = "worker " + std::to_string(i) + ": " + w->host->error();
      // One failed worker gives up the whole set, closing the hosts already opened.
      workers_.clear();
      return;
    }
    // A common origin makes the hosts' clocks agree with each other and with `Now`.
    w->host->SetClockOrigin(origin_);
    // A negative interval keeps the host's own default.
    if (options_.roundInterval >= 0) w->host->SetRoundInterval(options_.roundInterval);
    // Asks the host for its port, because the bound one differs from the requested one after a
    // request for 0 or a fallback.
    WorkerAddress address = options_.published.empty() ? WorkerAddress{{}, w->host->port()} : options_.published[i];
    directory_->SetAddress(i, std::move(address));
    workers_.push_back(std::move(w));
  }
}

ServerWorkers::~ServerWorkers() {
  // Threads must be joined first, as `Run` uses the hosts that are about to be destroyed.
  Stop();
  // Hosts (and their servers) go before the directory they share.
  workers_.clear();
}

std::uint16_t ServerWorkers::port(std::size_t worker) const { return workers_.at(worker)->host->port(); }

double ServerWorkers::Now() const {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - origin_).count();
}

// Does nothing when already running or after a failed construction. It may follow `Stop`: the flag
// is cleared before any thread can read it.
void ServerWorkers::Start() {
  if (started_ || !ok()) return;
  started_ = true;
  stop_ = false;
  for (auto& w : workers_) {
    Worker* raw = w.get();
    w->thread = std::thread([this, raw] { Run(*raw); });
  }
}

void ServerWorkers::Stop() {
  if (!started_) return;
  // Raised once for all workers before the first join, so they wind down together.
  stop_ = true;
  for (auto& w : workers_) {
    if (w->thread.joinable()) w->thread.join();
  }
  started_ = false;
}

void ServerWorkers::Run(Worker& w) {
  if (options_.onThreadStart) options_.onThreadStart(w.index);
  std::uint64_t rounds = 0;
  // Relaxed order is enough, since the flag publishes no other data and the join in `Stop` does
  // the synchronising.
  while (!stop_.load(std::memory_order_relaxed)) {
    w.host->Service(1);
    ++rounds;
    timespec cpu{};
    // Measures the calling thread only, so it has to be read here; 2 s and 500000000 ns become
    // 2.5.
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &cpu);
    std::lock_guard lock(w.countersMutex);
    w.counters.stats = w.server->stats();
    w.counters.host = w.host->stats();
    w.counters.connections = w.server->connectionCount();
    w.counters.rooms = w.server->roomCount();
    w.counters.cpuSeconds = static_cast<double>(cpu.tv_sec) + static_cast<double>(cpu.tv_nsec) * 1e-9;
    w.counters.rounds = rounds;
  }
}

ServerWorkers::Snapshot ServerWorkers::snapshot(std::size_t worker) const {
  const Worker& w = *workers_.at(worker);
  std::lock_guard lock(w.countersMutex);
  return w.counters;
}

// Locks one worker at a time, so the parts come from slightly different moments. Host counters are
// summed field by field: a new one must be added here too. `cpuSeconds` can exceed elapsed time,
// as four busy threads use up to 4 s per second.
ServerWorkers::Snapshot ServerWorkers::Total() const {
  Snapshot total;
  for (std::size_t i = 0; i < workers_.size(); ++i) {
    Snapshot s = snapshot(i);
    total.stats.Add(s.stats);
    total.host.datagramsIn += s.host.datagramsIn;
    total.host.datagramsOut += s.host.datagramsOut;
    total.host.rounds += s.host.rounds;
    total.host.udpDatagramsIn += s.host.udpDatagramsIn;
    total.host.udpDatagramsOut += s.host.udpDatagramsOut;
    total.host.receiveCalls += s.host.receiveCalls;
    total.host.sendCalls += s.host.sendCalls;
    total.connections += s.connections;
    total.rooms += s.rooms;
    total.cpuSeconds += s.cpuSeconds;
    total.rounds += s.rounds;
  }
  return total;
}

}  // namespace scramble::net
