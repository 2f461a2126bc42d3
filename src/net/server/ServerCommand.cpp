/*
 * Turns the "server" subcommand into a running node: the parsed options are merged with an
 * optional settings file, worker threads and a room directory are set up, and the calling thread
 * then watches over them until it is told to stop. The command line wins over the settings
 * wherever both give a value, except that a published worker list fixes the worker count. Startup
 * runs in a fixed order: settings, workers, directory, metrics, admin port, signal handlers, and
 * only then the workers' start. After that a loop wakes about every 50 ms to poll metrics, follow
 * the drain and print traffic. Signal handlers share nothing with it but two atomic flags.
 */
#include "net/server/ServerCommand.h"

#include "net/server/DeploymentSettings.h"
#include "net/server/EnetTransport.h"
#include "net/server/RoomServer.h"
#include "net/server/RedisDirectory.h"
#include "net/server/ServerWorkers.h"
#include "ops/AdminServer.h"
#include "ops/JsonLog.h"
#include "ops/Metrics.h"

#include <CLI/CLI.hpp>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <map>
#include <mutex>
#include <optional>
#include <sched.h>
#include <cstdio>
#include <memory>
#include <thread>

namespace scramble::net {

namespace {

// Set by SIGINT and read once per pass of the main loop in RunServer. It ends the loop even in the
// middle of a drain, whatever rooms are left.
std::atomic<bool> gStop{false};
// Set by SIGTERM. The loop acts on it once, the first time it sees it, so repeated signals neither
// restart the drain nor move its deadline.
std::atomic<bool> gDrain{false};
constexpr std::size_t kSpareHostPeers = 64;
/// Without --workers or the settings' "server.workers": one worker per core the process may
/// run on, up to this many.
constexpr std::size_t kMaxDefaultWorkers = 8;

// Counts the CPUs in this process's affinity mask, not those of the machine: a process pinned to 2
// CPUs of a 32-CPU host gets 2, and so 2 default workers.
std::size_t UsableCores() {
  cpu_set_t set;
  CPU_ZERO(&set);
  if (sched_getaffinity(0, sizeof set, &set) == 0) return static_cast<std::size_t>(CPU_COUNT(&set));
  // hardware_concurrency may return 0 when the number is unknown, hence the floor of 1.
  return std::max(1u, std::thread::hardware_concurrency());
}

// A handler may interrupt a thread at an arbitrary point, even inside malloc or a log write, so
// these two do nothing but store a flag. Logging, locking and shutdown belong in the main loop.
extern "C" void OnStopSignal(int) { gStop.store(true); }
extern "C" void OnDrainSignal(int) { gDrain.store(true); }

// Values as parsed from the command line. Where the settings can supply a value, the default is
// one that the option's check rejects or an empty string, so that "not given" can be told from a
// real choice: admin port 0 asks for a free port and drain deadline 0 means no waiting, so both
// use -1 for "not given".
struct ServerOptions {
  int port = 0;
  std::string region = "us";
  std::string settingsPath;
  double statsEvery = 30;
  int workers = 0;  // 0: from the settings, else the cores
  std::string redis;       // host:port; empty: the settings' directory, else in memory
  std::string publicHost;  // empty: the settings'
  int adminPort = -1;      // -1: the settings'
  std::string adminHost = "0.0.0.0";
  double drainDeadline = -1;  // -1: the settings'
};

/// The kind of a room server log line, for its own rate limit: one flood of one kind does not
/// hide the others.
std::string_view LineKind(std::string_view line) {
  // The tests run from the most specific to the broadest, and the order matters: "create room
  // refused" also contains "refused" and would end up as request_refused if that test came first.
  // Both words are needed here, so a line such as "lost its connection; held for a resume" falls
  // through to "room". The returned views point at string literals, so they outlive the line.
  if (line.find("connection") != std::string_view::npos && line.find("refused") != std::string_view::npos) return "connection_refused";
  if (line.rfind("create room refused", 0) == 0) return "create_refused";
  if (line.rfind("join random refused", 0) == 0) return "join_refused";
  if (line.find("refused") != std::string_view::npos) return "request_refused";
  if (line.find("expelled") != std::string_view::npos || line.find("disconnected for") != std::string_view::npos) return "expelled";
  return "room";
}

/// Counters of the workers as Prometheus counters: each poll adds what grew since the last.
class NodeMetrics {
 public:
  // Looks up gauges, counters and histograms once and keeps pointers to what the registry
  // returned, so the registry must outlive this object, as must the server and the directory. The
  // redis pointer may be null, when the directory lives in this process; the directory series are
  // then registered but Poll leaves them alone.
  NodeMetrics(ops::MetricRegistry& m, ServerWorkers& server, RedisDirectory* redis)
      : server_(server), redis_(redis) {
    auto& rooms = m.Gauges("scramble_rooms", "Rooms on this node's workers, by phase", {"phase"});
    lobbyRooms_ = &rooms.With({"lobby"});
    matchRooms_ = &rooms.With({"in_match"});
    auto& players = m.Gauges("scramble_players", "Players in rooms on this node's workers", {"state"});
    activePlayers_ = &players.With({"active"});
    inactivePlayers_ = &players.With({"inactive"});
    connections_ = &m.Gauges("scramble_connections", "Open client connections on this node").Get();
    draining_ = &m.Gauges("scramble_draining", "1 while this node drains (takes no new rooms or joins)").Get();
    directoryUp_ = &m.Gauges("scramble_directory_reachable", "1 while the region's directory answers").Get();
    auto& bytes = m.Counters("scramble_bytes_total", "Message bytes handled by the room servers", {"direction"});
    bytesIn_ = &bytes.With({"in"});
    bytesOut_ = &bytes.With({"out"});
    auto& messages = m.Counters("scramble_messages_total", "Messages handled by the room servers", {"direction"});
    messagesIn_ = &messages.With({"in"});
    messagesOut_ = &messages.With({"out"});
    auto& datagrams = m.Counters("scramble_datagrams_total", "UDP datagrams over the workers' sockets", {"direction"});
    datagramsIn_ = &datagrams.With({"in"});
    datagramsOut_ = &datagrams.With({"out"});
    datagramsDropped_ = &m.Counters("scramble_datagrams_dropped_total",
                                    "UDP datagrams the workers' sockets could not send (buffer still full after a wait, or refused)")
                             .Get();
    refusals_ = &m.Counters("scramble_refusals_total", "Requests and connections refused, by reason", {"reason"});
    refusalReasons_ = &m.Counters("scramble_refusal_reasons_total",
                                  "Refusals sent to clients, by the reason they were given", {"code", "reason"});
    redirects_ = &m.Counters("scramble_redirects_total", "Clients sent to another worker or node").Get();
    tokens_ = &m.Counters("scramble_redirect_tokens_total", "Redirect tokens shown, by outcome", {"outcome"});
    resumes_ = &m.Counters("scramble_resumes_total",
                           "Players whose link was lost: held, taken back, sent on to their node, refused", {"outcome"});
    directoryOps_ = &m.Counters("scramble_directory_operations_total", "Directory scripts run, by outcome", {"outcome"});
    directoryLatency_ = &m.Histograms("scramble_directory_latency_seconds", "Time a directory script took",
                                      RedisDirectory::LatencyBounds())
                             .Get();
    leases_ = &m.Counters("scramble_directory_leases_lost_total", "Times this node found its lease gone").Get();
    reaped_ = &m.Counters("scramble_directory_nodes_reaped_total", "Dead nodes whose rooms this node removed").Get();
    relay_ = &m.Histograms("scramble_relay_wait_seconds",
                           "Time a relayed state update waited on the server for its batch",
                           {0.00025, 0.0005, 0.001, 0.002, 0.005, 0.01, 0.02})
                  .Get();
  }

  // Takes one snapshot of the workers, sets the gauges from it and adds to the counters what grew
  // since the previous snapshot. It reads and replaces last_ and lastRedis_ without a lock, so it
  // must be called from one thread at a time; RunServer calls it from its main loop.
  void Poll() {
    ServerWorkers::Snapshot t = server_.Total();
    const ServerStats& s = t.stats;
    const ServerStats& l = last_.stats;
    lobbyRooms_->Set(static_cast<double>(t.census.lobby));
    matchRooms_->Set(static_cast<double>(t.census.inMatch));
    activePlayers_->Set(static_cast<double>(t.census.players));
    inactivePlayers_->Set(static_cast<double>(t.census.inactive));
    connections_->Set(static_cast<double>(t.connections));
    draining_->Set(server_.directory().draining() ? 1 : 0);
    // A draining node shows 1 here whatever Unavailable returns, so a planned drain does not look
    // like a directory outage. Read this gauge together with scramble_draining.
    directoryUp_->Set(server_.directory().Unavailable().empty() || server_.directory().draining() ? 1 : 0);
    // The values are unsigned, so a total that went down would wrap to a huge difference; the
    // guard adds nothing in that case. Going from 120 to 150 adds 30, and an unchanged total adds
    // nothing.
    auto add = [](ops::Counter* c, std::uint64_t now, std::uint64_t before) {
      if (now > before) c->Add(static_cast<double>(now - before));
    };
    add(bytesIn_, s.bytesIn, l.bytesIn);
    add(bytesOut_, s.bytesOut, l.bytesOut);
    add(messagesIn_, s.messagesIn, l.messagesIn);
    add(messagesOut_, s.messagesOut, l.messagesOut);
    add(datagramsIn_, t.host.udpDatagramsIn, last_.host.udpDatagramsIn);
    add(datagramsOut_, t.host.udpDatagramsOut, last_.host.udpDatagramsOut);
    add(datagramsDropped_, t.host.udpDatagramsDropped, last_.host.udpDatagramsDropped);
    add(&refusals_->With({"request"}), s.refusals, l.refusals);
    add(&refusals_->With({"rate_limited"}), s.rateLimited, l.rateLimited);
    add(&refusals_->With({"expelled"}), s.expelled, l.expelled);
    add(&refusals_->With({"connection"}), s.connectionsRefused, l.connectionsRefused);
    add(&refusals_->With({"idle_closed"}), s.idleClosed, l.idleClosed);
    add(&refusals_->With({"evicted"}), s.evicted, l.evicted);
    for (std::size_t i = 0; i < s.refusedFor.size(); ++i) {
      // Skipping slots that did not grow avoids building the label strings and looking up a series
      // for reasons that were not given since the last poll.
      if (s.refusedFor[i] <= l.refusedFor[i]) continue;
      // The stats are indexed by slot, not by reason code, so the slot has to be mapped back
      // before it can be used as a label.
      const Reason reason = ReasonOfSlot(i);
      add(&refusalReasons_->With({std::to_string(static_cast<int>(reason)), std::string(ReasonName(reason))}),
          s.refusedFor[i], l.refusedFor[i]);
    }
    add(redirects_, s.redirects, l.redirects);
    add(&tokens_->With({"redeemed"}), s.tokensRedeemed, l.tokensRedeemed);
    add(&tokens_->With({"refused"}), s.tokensRefused, l.tokensRefused);
    add(&resumes_->With({"held"}), s.held, l.held);
    add(&resumes_->With({"resumed"}), s.resumed, l.resumed);
    add(&resumes_->With({"sent_on"}), s.resumesSentOn, l.resumesSentOn);
    add(&resumes_->With({"refused"}), s.resumesRefused, l.resumesRefused);
    // The workers keep only counts per wait bucket, so the exact waits are gone. Each new entry is
    // replayed as the middle of its bucket: one in bucket 3 is observed as 3.5 steps. FlushStream
    // puts waits beyond the range into the last bucket, so long waits are understated here.
    for (std::size_t i = 0; i < s.streamWaits.size(); ++i) {
      const double wait = (static_cast<double>(i) + 0.5) * ServerStats::kStreamWaitStep;
      for (std::uint64_t n = l.streamWaits[i]; n < s.streamWaits[i]; ++n) relay_->Observe(wait);
    }
    if (redis_) {
      // One copy of the counters is used for the whole block, so that the differences and the new
      // baseline come from the same reading. Calling counters() again for the baseline could lose
      // operations counted in between.
      RedisDirectory::Counters c = redis_->counters();
      // Successes are not counted by themselves: they are operations minus failures, worked out
      // the same way for both readings. From 100 operations with 4 failures to 110 with 5, "ok"
      // grows by 105 - 96 = 9 and "failed" by 1.
      add(&directoryOps_->With({"ok"}), c.operations - c.failures, lastRedis_.operations - lastRedis_.failures);
      add(&directoryOps_->With({"failed"}), c.failures, lastRedis_.failures);
      add(&directoryOps_->With({"refused_unreachable"}), c.refusedUnreachable, lastRedis_.refusedUnreachable);
      add(leases_, c.leasesLost, lastRedis_.leasesLost);
      add(reaped_, c.nodesReaped, lastRedis_.nodesReaped);
      const auto& bounds = RedisDirectory::LatencyBounds();
      for (std::size_t i = 0; i < c.latency.size(); ++i) {
        // Each new entry is observed at its bucket's upper bound, so the histogram's sum leans
        // high. The bucket past the last bound has no upper edge, and twice the last bound stands
        // in for it, which lands in the histogram's overflow bucket.
        const double v = i < bounds.size() ? bounds[i] : bounds.back() * 2;
        // The earlier reading may have fewer buckets than the new one, as it may on the first
        // poll; a bucket it lacks counts as 0.
        const std::uint64_t before = i < lastRedis_.latency.size() ? lastRedis_.latency[i] : 0;
        for (std::uint64_t n = before; n < c.latency[i]; ++n) directoryLatency_->Observe(v);
      }
      lastRedis_ = std::move(c);
    }
    // This must come last: s refers into t and l into last_, so moving earlier would make the
    // comparisons above read the wrong snapshot.
    last_ = std::move(t);
  }

 private:
  ServerWorkers& server_;
  RedisDirectory* redis_;
  ServerWorkers::Snapshot last_;
  RedisDirectory::Counters lastRedis_;
  ops::Gauge *lobbyRooms_, *matchRooms_, *activePlayers_, *inactivePlayers_, *connections_, *draining_, *directoryUp_;
  ops::Counter *bytesIn_, *bytesOut_, *messagesIn_, *messagesOut_, *datagramsIn_, *datagramsOut_, *datagramsDropped_, *redirects_, *leases_,
      *reaped_;
  ops::CounterFamily *refusals_, *refusalReasons_, *tokens_, *resumes_, *directoryOps_;
  ops::Histogram *directoryLatency_, *relay_;
};

// Runs the server on the calling thread and returns the process exit code: 2 when the settings or
// options cannot be used, 1 when the workers, the directory or the admin port fail to start, 0
// after a stop or a finished drain. The locals are destroyed in reverse order, and callbacks given
// to the server and the admin port hold references to some of them, so keep nodeLog and redis
// declared before the server, and the server and metrics before admin.
int RunServer(const ServerOptions& options) {
  DeploymentSettings deployment;
  if (!options.settingsPath.empty()) {
    std::string error;
    auto loaded = LoadDeploymentSettings(options.settingsPath, error);
    if (!loaded) {
      std::fprintf(stderr, "scramble server: %s\n", error.c_str());
      return 2;
    }
    deployment = std::move(*loaded);
    // A region that is missing or listed on another port gives a warning only, and the server
    // still starts. A settings file with no regions at all gives neither warning.
    auto listed = deployment.regions.find(options.region);
    if (!deployment.regions.empty() && listed == deployment.regions.end()) {
      std::fprintf(stderr, "scramble server: warning: region \"%s\" is not in %s; clients will not find it\n",
                   options.region.c_str(), options.settingsPath.c_str());
    } else if (listed != deployment.regions.end() && listed->second.port != options.port) {
      std::fprintf(stderr, "scramble server: warning: %s lists region \"%s\" on port %u, not %d\n",
                   options.settingsPath.c_str(), options.region.c_str(), listed->second.port, options.port);
    }
  }
  ServerSettings settings = deployment.server;
  settings.region = options.region;
  // Log lines as JSON, each kind rate limited on its own (the server's own limit stays too).
  auto logs = std::make_shared<std::map<std::string, std::unique_ptr<ops::JsonLog>, std::less<>>>();
  auto logsMutex = std::make_shared<std::mutex>();
  settings.log = [logs, logsMutex, perSecond = settings.logLinesPerSecond, burst = settings.logBurst](std::string_view line) {
    std::string_view kind = LineKind(line);
    ops::JsonLog* log = nullptr;
    {
      // The lock covers only finding or creating the entry. The pointer stays good after it is
      // released because entries are never removed, and the write then happens outside the lock,
      // so a slow write of one kind does not hold up the lookup of another.
      std::lock_guard lock(*logsMutex);
      auto& slot = (*logs)[std::string(kind)];
      if (!slot) slot = std::make_unique<ops::JsonLog>(stderr, perSecond, burst);
      log = slot.get();
    }
    log->Write("info", kind, {{"line", line}});
  };
  ops::JsonLog nodeLog(stderr, 20, 100);

  WorkerOptions workers;
  // The first of these that is set wins: --workers, the settings, the usable cores. With neither
  // of the first two, 2 cores give 2 workers and 32 cores give 8.
  workers.workers = options.workers > 0          ? static_cast<std::size_t>(options.workers)
                    : deployment.workers > 0      ? deployment.workers
                                                  : std::clamp<std::size_t>(UsableCores(), 1, kMaxDefaultWorkers);
  workers.basePort = static_cast<std::uint16_t>(options.port);
  if (auto listed = deployment.workerAddresses.find(options.region); listed != deployment.workerAddresses.end()) {
    // The published workers are what clients reach: bind exactly those ports.
    if (options.workers > 0 && static_cast<std::size_t>(options.workers) != listed->second.size()) {
      std::fprintf(stderr, "scramble server: --workers %d, but %s publishes %zu workers for region \"%s\"\n",
                   options.workers, options.settingsPath.c_str(), listed->second.size(), options.region.c_str());
      return 2;
    }
    workers.workers = listed->second.size();
    for (const RegionAddress& a : listed->second) workers.published.push_back(WorkerAddress{a.host, a.port});
    // The outer list becomes one entry of publishedHosts per item, in the same order. A region
    // without such a list adds none: the lookup then creates an empty one in this local copy of
    // the settings.
    for (const auto& more : deployment.workerHosts[options.region]) {
      auto& hosts = workers.publishedHosts.emplace_back();
      for (const RegionAddress& a : more) hosts.push_back(WorkerAddress{a.host, a.port});
    }
  }
  // The region's directory: in Redis when one is named, else in this process.
  std::optional<RegionAddress> redisAddress = deployment.directory.redis;
  // Given on the command line, this replaces the settings' address even if that one is valid, and
  // a value that does not parse ends the start instead of going back to the settings.
  if (!options.redis.empty()) {
    std::string error;
    redisAddress = ParseAddress(options.redis, error);
    if (!redisAddress) {
      std::fprintf(stderr, "scramble server: --redis %s: %s\n", options.redis.c_str(), error.c_str());
      return 2;
    }
  }
  RedisDirectory* redis = nullptr;
  if (redisAddress) {
    RedisSettings rs;
    rs.host = redisAddress->host;
    rs.port = redisAddress->port;
    rs.password = deployment.directory.password;
    // The environment variable wins over the settings file, which lets the password stay out of
    // that file. A variable that is set but empty is ignored.
    if (const char* env = std::getenv("SCRAMBLE_REDIS_PASSWORD"); env && *env) rs.password = env;
    rs.database = deployment.directory.database;
    rs.region = options.region;
    rs.leaseLifetime = deployment.directory.leaseSeconds;
    // Renews at least three times per lifetime and at least once a second, so that one or two late
    // renewals do not cost the lease: a lifetime of 15 s renews every 1 s, one of 1.5 s every 0.5
    // s.
    rs.leaseRenew = std::min(1.0, rs.leaseLifetime / 3);
    rs.publicHost = options.publicHost.empty() ? deployment.directory.publicHost : options.publicHost;
    // The directory is built by this factory because its worker count and limits are passed in by
    // the caller. Ownership goes to that caller; redis keeps a plain pointer for starting it and
    // reading its counters, and must not be used once the server is gone. It stays null until the
    // factory has run.
    workers.directory = [rs, &redis, &nodeLog](std::size_t n, RoomDirectory::Limits limits) -> std::unique_ptr<RoomDirectory> {
      auto d = std::make_unique<RedisDirectory>(n, limits, rs, [&nodeLog](const std::string& event, const std::string& detail) {
        nodeLog.Write("info", "directory", {{"what", event}, {"detail", detail}});
      });
      redis = d.get();
      return d;
    };
  }
  workers.settings = settings;
  // A few peers beyond the server's own limit, so that a connection over it is told why (or
  // goes to another worker, or makes an idle one give way) instead of getting no answer.
  workers.hostPeers = settings.maxConnections + kSpareHostPeers;
  workers.peersPerAddress = settings.maxConnectionsPerAddress + kSpareHostPeers;
  ServerWorkers server(std::move(workers));
  if (!server.ok()) {
    std::fprintf(stderr, "scramble server: %s\n", server.error().c_str());
    return 1;
  }
  // The directory is started after the workers are known to be good and before they run, so a
  // directory that fails to start ends the process before the workers are started.
  if (redis) {
    std::string error;
    if (!redis->Start(error)) {
      std::fprintf(stderr, "scramble server: %s\n", error.c_str());
      return 1;
    }
  }
  const double drainDeadline = options.drainDeadline >= 0 ? options.drainDeadline : deployment.drainDeadline;

  ops::MetricRegistry metrics;
  ops::AddProcessMetrics(metrics);
  NodeMetrics nodeMetrics(metrics, server, redis);
  std::unique_ptr<ops::AdminServer> admin;
  const int adminPort = options.adminPort >= 0 ? options.adminPort : deployment.adminPort;
  // Port 0 means different things by source: from the command line it asks for a free port, while
  // in the settings it means no admin port. The test therefore looks at where the value came from
  // and not just at adminPort.
  if (options.adminPort >= 0 || deployment.adminPort != 0) {
    admin = std::make_unique<ops::AdminServer>(metrics, [&server] {
      // Draining is tested first so that a planned drain is reported as such, even if the
      // directory also gives a reason for being unavailable. Either answer makes the node not
      // ready.
      if (server.directory().draining()) return ops::Readiness{false, "draining"};
      if (std::string why = server.directory().Unavailable(); !why.empty()) return ops::Readiness{false, why};
      return ops::Readiness{};
    });
    std::string error;
    // Start returns the port really bound, which is the one to print when 0 was asked for; a
    // negative result means failure.
    int bound = admin->Start(options.adminHost, adminPort, error);
    if (bound < 0) {
      std::fprintf(stderr, "scramble server: admin port: %s\n", error.c_str());
      return 1;
    }
    std::fprintf(stderr, "scramble server: admin on TCP port %d (/healthz, /readyz, /metrics)\n", bound);
  }

  // Installed before the workers start, so that a signal arriving from here on is handled by the
  // loop. SIGINT stops without waiting for matches, SIGTERM begins a drain.
  std::signal(SIGINT, OnStopSignal);
  std::signal(SIGTERM, OnDrainSignal);
  std::string ports;
  for (std::size_t i = 0; i < server.size(); ++i) ports += (i ? ", " : "") + std::to_string(server.port(i));
  std::fprintf(stderr, "scramble server: region \"%s\" on UDP port %u (%zu worker%s: %s)%s\n", settings.region.c_str(),
               server.port(0), server.size(), server.size() == 1 ? "" : "s", ports.c_str(),
               redis ? (", node " + std::to_string(redis->node()) + " of the region's directory in Redis").c_str() : "");
  std::fflush(stderr);
  server.Start();

  double nextStats = options.statsEvery;
  double nextMetrics = 0;
  // Negative until a drain begins, then the time on the server's clock at which it gives up. It
  // doubles as the mark that the drain has already been started.
  double drainUntil = -1;
  ServerWorkers::Snapshot last;
  while (!gStop.load()) {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    const double now = server.Now();
    if (now >= nextMetrics) {
      nodeMetrics.Poll();
      nextMetrics = now + 0.25;
    }
    if (gDrain.load() && drainUntil < 0) {
      // No new rooms or joins from now on; the running matches end, up to the deadline.
      server.directory().SetDraining(true);
      drainUntil = now + drainDeadline;
      nodeLog.Write("info", "drain", {{"what", "draining"}, {"rooms", static_cast<std::uint64_t>(server.Total().rooms)},
                                      {"deadline_seconds", drainDeadline}});
    }
    if (drainUntil >= 0) {
      const std::size_t rooms = server.Total().rooms;
      if (rooms == 0 || now >= drainUntil) {
        nodeLog.Write("info", "drain", {{"what", rooms == 0 ? "every match ended" : "deadline reached"},
                                        {"rooms", static_cast<std::uint64_t>(rooms)}});
        break;
      }
    }
    if (options.statsEvery > 0 && now >= nextStats) {
      ServerWorkers::Snapshot snap = server.Total();
      const ServerStats& s = snap.stats;
      // Rates divide by the configured interval, not by the time measured, so they are off by up
      // to about one pass of the loop. With 30 s between lines, 6000 more messages print as 200
      // per second. The three figures after the rates are totals since the start.
      double span = options.statsEvery;
      std::fprintf(stderr,
                   "scramble server: %zu connections, %zu rooms; %.0f messages/s in, %.0f out, %.0f stream "
                   "batches/s; %llu refusals, %llu disconnected for misbehaviour, %llu redirects\n",
                   snap.connections, snap.rooms, (s.messagesIn - last.stats.messagesIn) / span,
                   (s.messagesOut - last.stats.messagesOut) / span,
                   (s.streamBatchesOut - last.stats.streamBatchesOut) / span,
                   static_cast<unsigned long long>(s.refusals), static_cast<unsigned long long>(s.expelled),
                   static_cast<unsigned long long>(s.redirects));
      last = snap;
      // Advancing from the planned time, not from now, keeps the lines on a steady beat instead of
      // drifting by the loop's delay.
      nextStats += options.statsEvery;
    }
  }
  // The workers stop before the admin port, which can therefore still answer probes while they
  // shut down. Its readiness callback uses the server object, which is still there after Stop.
  server.Stop();
  if (admin) admin->Stop();
  std::fprintf(stderr, "scramble server: stopping\n");
  return 0;
}

}  // namespace

void AddServerCommand(CLI::App& app) {
  // Parsing happens after this function has returned, and the options below are bound to these
  // fields by reference. The callback's copy of the shared pointer keeps them alive until then.
  auto options = std::make_shared<ServerOptions>();
  CLI::App* cmd = app.add_subcommand("server", "Run one region's room server on ENet (UDP)");
  cmd->add_option("--port", options->port, "UDP port of the first worker (worker i listens on port + i, and a worker with more connections than one ENet host takes also on port + h * workers + i for its host h; 0: free ports)")
      ->required()
      ->check(CLI::Range(0, 65535));
  cmd->add_option("--redis", options->redis,
                  "HOST:PORT of the Redis that holds the region's room directory (default: the settings' "
                  "roomService.directory, else this process's own)");
  cmd->add_option("--public-host", options->publicHost, "Host clients reach this server at, named in redirects");
  cmd->add_option("--admin-port", options->adminPort, "TCP port of /healthz, /readyz and /metrics (0: a free one)")
      ->check(CLI::Range(0, 65535));
  cmd->add_option("--admin-host", options->adminHost, "Address the admin port listens on")->capture_default_str();
  cmd->add_option("--drain-deadline", options->drainDeadline,
                  "Seconds a draining server (SIGTERM) waits for its matches to end (default: the settings', 600)")
      ->check(CLI::Range(0.0, 86400.0));
  // The range starts at 1, so the 0 that means "not given" can only come from the default.
  cmd->add_option("--workers", options->workers,
                  "Worker threads, each on its own port (default: the settings' server.workers, else one per usable core up to 8)")
      ->check(CLI::Range(1, 256));
  cmd->add_option("--region", options->region, "Region code this server serves")->capture_default_str();
  cmd->add_option("--settings", options->settingsPath, "Deployment settings file (JSON)")->check(CLI::ExistingFile);
  cmd->add_option("--stats-every", options->statsEvery, "Seconds between traffic lines (0: none)")
      ->check(CLI::Range(0.0, 86400.0))
      ->capture_default_str();
  cmd->callback([options] {
    int code = RunServer(*options);
    // A CLI11 callback cannot return a value, so a failing exit code is thrown for the code that
    // parses the app to turn into the process's result. A zero code returns normally.
    if (code != 0) throw CLI::RuntimeError(code);
  });
}

}  // namespace scramble::net
