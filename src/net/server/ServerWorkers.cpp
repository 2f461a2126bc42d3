#include "net/server/ServerWorkers.h"

#include <optional>

#include <poll.h>
#include <time.h>

namespace scramble::net {

namespace {

/// Peers a host keeps beyond its share of the worker's connections, so that a connection over
/// the share still gets an answer (a redirect to the worker's emptier host).
constexpr std::size_t kSpareHostPeers = 64;

/// A worker's hosts, as its one `RoomServer` sees them: connection `id` of host `h` is
/// `id * hosts + h` to the server.
class HostFanout : public ServerLink {
 public:
  HostFanout(RoomDirectory& directory, std::size_t worker) : directory_(directory), worker_(worker) {}
  void Add(ServerLink& link) {
    links_.push_back(&link);
    scratch_.emplace_back();
  }
  std::size_t hosts() const { return links_.size(); }

  void Send(ConnectionId to, Channel channel, ByteSpan bytes) override {
    links_[to % links_.size()]->Send(to / links_.size(), channel, bytes);
  }
  void SendToMany(std::span<const ConnectionId> to, Channel channel, ByteSpan bytes) override {
    const std::size_t n = links_.size();
    if (n == 1) return links_[0]->SendToMany(to, channel, bytes);
    for (auto& ids : scratch_) ids.clear();
    for (ConnectionId id : to) scratch_[id % n].push_back(id / n);
    for (std::size_t h = 0; h < n; ++h) {
      if (!scratch_[h].empty()) links_[h]->SendToMany(scratch_[h], channel, bytes);
    }
  }
  void Disconnect(ConnectionId who, Reason reason) override {
    const std::size_t n = links_.size();
    directory_.HostConnectionClosed(worker_, who % n);
    links_[who % n]->Disconnect(who / n, reason);
  }

 private:
  RoomDirectory& directory_;
  std::size_t worker_;
  std::vector<ServerLink*> links_;
  std::vector<std::vector<ConnectionId>> scratch_;
};

/// What one host reports, handed to the worker's server with the connection ids made unique
/// across the worker's hosts. The first host's rounds tick the server.
class HostAdapter : public ServerHandler {
 public:
  HostAdapter(RoomServer*& server, ServerLink& link, RoomDirectory& directory, const std::function<double()>& clock,
              std::size_t worker, std::size_t host, std::size_t hosts, std::uint32_t share)
      : server_(server),
        link_(link),
        directory_(directory),
        clock_(clock),
        worker_(worker),
        host_(host),
        hosts_(hosts),
        share_(share) {}
  void OnConnected(ConnectionId id, double) override { OnConnectedFrom(id, 0, 0); }
  void OnConnectedFrom(ConnectionId id, std::uint32_t address, double) override {
    const double now = clock_();
    if (hosts_ > 1 && directory_.hostConnections(worker_, host_) >= share_ && SendToSibling(id)) return;
    directory_.HostConnectionOpened(worker_, host_);
    if (address == 0) {
      server_->OnConnected(Id(id), now);
    } else {
      server_->OnConnectedFrom(Id(id), address, now);
    }
  }
  void OnReceived(ConnectionId id, Channel channel, ByteSpan bytes, double) override {
    server_->OnReceived(Id(id), channel, bytes, clock_());
  }
  void OnDisconnected(ConnectionId id, double now) override { OnDisconnectedFor(id, Reason::Timeout, now); }
  void OnDisconnectedFor(ConnectionId id, Reason reason, double) override {
    directory_.HostConnectionClosed(worker_, host_);
    server_->OnDisconnectedFor(Id(id), reason, clock_());
  }
  void Tick(double) override {
    if (host_ == 0) server_->Tick(clock_());
  }
  void OnSendFailed(ConnectionId id, std::size_t bytes, double now) override {
    server_->OnSendFailed(Id(id), bytes, now);
  }

 private:
  ConnectionId Id(ConnectionId local) const { return static_cast<ConnectionId>(local * hosts_ + host_); }
  /// This host has its share: the connection goes to the worker's emptiest host with room.
  bool SendToSibling(ConnectionId id) {
    std::size_t best = host_;
    for (std::size_t h = 0; h < hosts_; ++h) {
      if (directory_.hostConnections(worker_, h) < std::min(share_, directory_.hostConnections(worker_, best))) best = h;
    }
    if (best == host_) return false;  // the worker is full: its server decides
    const WorkerAddress& to = directory_.hostAddress(worker_, best);
    link_.Send(id, Channel::Reliable, Encode(Redirect{0, to.host, to.port, {}}));
    link_.Disconnect(id, Reason::Redirected);
    return true;
  }
  std::uint16_t port(std::size_t host) const { return directory_.hostAddress(worker_, host).port; }

  RoomServer*& server_;
  ServerLink& link_;
  RoomDirectory& directory_;
  const std::function<double()>& clock_;
  std::size_t worker_, host_, hosts_;
  std::uint32_t share_;
};

}  // namespace

struct ServerWorkers::Worker {
  std::size_t index = 0;
  RoomServer* server = nullptr;  // owned by `owned`; set before any host is serviced
  std::unique_ptr<HostFanout> link;
  std::unique_ptr<RoomServer> owned;
  std::vector<std::unique_ptr<EnetServerHost>> hosts;  // destroyed before the server
  std::vector<pollfd> sockets;
  std::thread thread;
  mutable std::mutex countersMutex;  // guards `counters`
  Snapshot counters;
};

ServerWorkers::ServerWorkers(WorkerOptions options) : options_(std::move(options)) {
  if (!options_.clock) {
    options_.clock = [origin = origin_] {
      return std::chrono::duration<double>(std::chrono::steady_clock::now() - origin).count();
    };
  }
  const std::size_t n = std::max<std::size_t>(options_.workers, 1);
  if (!options_.published.empty() && options_.published.size() != n) {
    error_ = "the settings publish " + std::to_string(options_.published.size()) + " worker addresses for " +
             std::to_string(n) + " workers";
    return;
  }
  const std::size_t usable = kMaxHostPeers - kSpareHostPeers;
  hostsPerWorker_ = options_.hostsPerWorker > 0 ? options_.hostsPerWorker
                                                : std::max<std::size_t>(1, (options_.hostPeers + usable - 1) / usable);
  const std::size_t share = (options_.hostPeers + hostsPerWorker_ - 1) / hostsPerWorker_;
  const std::size_t peersPerHost = hostsPerWorker_ > 1 ? share + kSpareHostPeers : options_.hostPeers;
  const RoomDirectory::Limits limits = RoomServer::DirectoryLimits(options_.settings);
  directory_ = options_.directory ? options_.directory(n, limits) : std::make_unique<InProcessDirectory>(n, limits);
  ServerSettings settings = options_.settings;
  // One log limit for the whole process, whichever worker logs.
  if (!settings.logLimiter) settings.logLimiter = std::make_shared<LogLimiter>(settings.logLinesPerSecond, settings.logBurst);
  // The workers log from their own threads into one sink.
  if (auto log = settings.log) {
    settings.log = [this, log](std::string_view line) {
      std::lock_guard lock(logMutex_);
      log(line);
    };
  }
  for (std::size_t i = 0; i < n; ++i) {
    auto w = std::make_unique<Worker>();
    w->index = i;
    w->link = std::make_unique<HostFanout>(*directory_, i);
    Worker* raw = w.get();
    for (std::size_t h = 0; h < hostsPerWorker_; ++h) {
      // Every host is on a port clients may be given: the published ones, or the base port
      // plus the worker's number (and the worker count per further host). Clients connect to
      // the first; they find the others through redirects.
      std::uint16_t port = 0;
      std::optional<WorkerAddress> published;
      if (!options_.published.empty()) {
        const auto& more = i < options_.publishedHosts.size() ? options_.publishedHosts[i] : std::vector<WorkerAddress>{};
        if (h > more.size()) {
          error_ = "worker " + std::to_string(i) + " needs " + std::to_string(hostsPerWorker_) +
                   " ports for its connections, and the settings publish " + std::to_string(more.size() + 1) +
                   ": list them all in its workerAddresses entry";
          workers_.clear();
          return;
        }
        published = h == 0 ? options_.published[i] : more[h - 1];
        port = published->port;
      } else if (options_.basePort != 0) {
        const std::size_t p = options_.basePort + h * n + i;
        if (p > 65535) {
          error_ = "worker " + std::to_string(i) + " would need a port above 65535";
          workers_.clear();
          return;
        }
        port = static_cast<std::uint16_t>(p);
      }
      auto make = [&, raw, h](ServerLink& link) -> std::unique_ptr<ServerHandler> {
        raw->link->Add(link);
        return std::make_unique<HostAdapter>(raw->server, link, *directory_, options_.clock, raw->index, h,
                                             hostsPerWorker_, static_cast<std::uint32_t>(share));
      };
      auto host = std::make_unique<EnetServerHost>(port, make, peersPerHost, options_.peersPerAddress);
      if (!host->ok()) {
        error_ = "worker " + std::to_string(i) + ": " + host->error();
        workers_.clear();
        return;
      }
      host->SetClockOrigin(origin_);
      host->SetPeerLimits(EnetServerHost::PeerLimitsFor(settings));
      if (options_.roundInterval >= 0) host->SetRoundInterval(options_.roundInterval);
      if (!options_.socketBatching) host->SetSocketBatching(false);
      WorkerAddress address = published ? *published : WorkerAddress{{}, host->port()};
      if (h == 0) {
        directory_->SetAddress(i, std::move(address));
      } else {
        directory_->AddHost(i, std::move(address));
      }
      w->sockets.push_back(pollfd{host->socketHandle(), POLLIN, 0});
      w->hosts.push_back(std::move(host));
    }
    w->owned = std::make_unique<RoomServer>(settings, *w->link, *directory_, i);
    w->server = w->owned.get();
    workers_.push_back(std::move(w));
  }
}

ServerWorkers::~ServerWorkers() {
  Stop();
  // Hosts go before their servers, and servers before the directory they share.
  for (auto& w : workers_) w->hosts.clear();
  workers_.clear();
}

std::uint16_t ServerWorkers::port(std::size_t worker) const { return port(worker, 0); }

std::uint16_t ServerWorkers::port(std::size_t worker, std::size_t host) const {
  return workers_.at(worker)->hosts.at(host)->port();
}

double ServerWorkers::Now() const { return options_.clock(); }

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
  stop_ = true;
  for (auto& w : workers_) {
    if (w->thread.joinable()) w->thread.join();
  }
  started_ = false;
}

void ServerWorkers::Run(Worker& w) {
  if (options_.onThreadStart) options_.onThreadStart(w.index);
  const double interval = options_.roundInterval >= 0 ? options_.roundInterval : EnetServerHost::kDefaultRoundInterval;
  const auto pace = std::chrono::duration_cast<std::chrono::steady_clock::duration>(std::chrono::duration<double>(interval));
  auto lastRound = std::chrono::steady_clock::now();
  auto nextCensus = lastRound;
  RoomCensus census;
  std::uint64_t rounds = 0;
  while (!stop_.load(std::memory_order_relaxed)) {
    if (w.hosts.size() == 1) {
      w.hosts[0]->Service(1);
    } else {
      // One thread, several sockets: rounds paced as one host paces its own, waiting for
      // traffic on any of them, then every host reads, is handled and sends.
      auto now = std::chrono::steady_clock::now();
      if (now < lastRound + pace) std::this_thread::sleep_until(lastRound + pace);
      timespec wait{0, 1000000};
      ppoll(w.sockets.data(), w.sockets.size(), &wait, nullptr);
      lastRound = std::chrono::steady_clock::now();
      for (auto& host : w.hosts) host->Service(0);
    }
    ++rounds;
    timespec cpu{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &cpu);
    Snapshot s;
    s.stats = w.server->stats();
    for (auto& host : w.hosts) s.host.AddTraffic(host->stats());
    s.host.rounds = rounds;  // the worker's rounds, whatever its hosts
    s.connections = w.server->connectionCount();
    s.rooms = w.server->roomCount();
    if (const auto now = std::chrono::steady_clock::now(); now >= nextCensus) {
      census = w.server->Census();
      nextCensus = now + std::chrono::milliseconds(250);
    }
    s.census = census;
    s.cpuSeconds = static_cast<double>(cpu.tv_sec) + static_cast<double>(cpu.tv_nsec) * 1e-9;
    s.rounds = rounds;
    std::lock_guard lock(w.countersMutex);
    w.counters = std::move(s);
  }
}

ServerWorkers::Snapshot ServerWorkers::snapshot(std::size_t worker) const {
  const Worker& w = *workers_.at(worker);
  std::lock_guard lock(w.countersMutex);
  return w.counters;
}

ServerWorkers::Snapshot ServerWorkers::Total() const {
  Snapshot total;
  for (std::size_t i = 0; i < workers_.size(); ++i) {
    Snapshot s = snapshot(i);
    total.stats.Add(s.stats);
    total.host.AddTraffic(s.host);
    total.connections += s.connections;
    total.rooms += s.rooms;
    total.census.lobby += s.census.lobby;
    total.census.inMatch += s.census.inMatch;
    total.census.players += s.census.players;
    total.census.inactive += s.census.inactive;
    total.cpuSeconds += s.cpuSeconds;
    total.rounds += s.rounds;
  }
  return total;
}

}  // namespace scramble::net
