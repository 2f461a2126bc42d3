#include "net/server/ServerCommand.h"

#include "net/server/DeploymentSettings.h"
#include "net/server/EnetTransport.h"
#include "net/server/RoomServer.h"
#include "net/server/ServerWorkers.h"

#include <CLI/CLI.hpp>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <sched.h>
#include <cstdio>
#include <memory>
#include <thread>

namespace scramble::net {

namespace {

std::atomic<bool> gStop{false};
constexpr std::size_t kSpareHostPeers = 64;
/// Without --workers or the settings' "server.workers": one worker per core the process may
/// run on, up to this many.
constexpr std::size_t kMaxDefaultWorkers = 8;

std::size_t UsableCores() {
  cpu_set_t set;
  CPU_ZERO(&set);
  if (sched_getaffinity(0, sizeof set, &set) == 0) return static_cast<std::size_t>(CPU_COUNT(&set));
  return std::max(1u, std::thread::hardware_concurrency());
}

extern "C" void OnStopSignal(int) { gStop.store(true); }

struct ServerOptions {
  int port = 0;
  std::string region = "us";
  std::string settingsPath;
  double statsEvery = 30;
  int workers = 0;  // 0: from the settings, else the cores
};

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

  WorkerOptions workers;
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
  std::signal(SIGINT, OnStopSignal);
  std::signal(SIGTERM, OnStopSignal);
  std::string ports;
  for (std::size_t i = 0; i < server.size(); ++i) ports += (i ? ", " : "") + std::to_string(server.port(i));
  std::fprintf(stderr, "scramble server: region \"%s\" on UDP port %u (%zu worker%s: %s)\n", settings.region.c_str(),
               server.port(0), server.size(), server.size() == 1 ? "" : "s", ports.c_str());
  server.Start();

  double nextStats = options.statsEvery;
  ServerWorkers::Snapshot last;
  while (!gStop.load()) {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    if (options.statsEvery > 0 && server.Now() >= nextStats) {
      ServerWorkers::Snapshot now = server.Total();
      const ServerStats& s = now.stats;
      double span = options.statsEvery;
      std::fprintf(stderr,
                   "scramble server: %zu connections, %zu rooms; %.0f messages/s in, %.0f out, %.0f stream "
                   "batches/s; %llu refusals, %llu disconnected for misbehaviour, %llu redirects\n",
                   now.connections, now.rooms, (s.messagesIn - last.stats.messagesIn) / span,
                   (s.messagesOut - last.stats.messagesOut) / span,
                   (s.streamBatchesOut - last.stats.streamBatchesOut) / span,
                   static_cast<unsigned long long>(s.refusals), static_cast<unsigned long long>(s.expelled),
                   static_cast<unsigned long long>(s.redirects));
      last = now;
      nextStats += options.statsEvery;
    }
  }
  server.Stop();
  std::fprintf(stderr, "scramble server: stopping\n");
  return 0;
}

}  // namespace

void AddServerCommand(CLI::App& app) {
  auto options = std::make_shared<ServerOptions>();
  CLI::App* cmd = app.add_subcommand("server", "Run one region's room server on ENet (UDP)");
  cmd->add_option("--port", options->port, "UDP port of the first worker (worker i listens on port + i)")
      ->required()
      ->check(CLI::Range(1, 65535));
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
    if (code != 0) throw CLI::RuntimeError(code);
  });
}

}  // namespace scramble::net
