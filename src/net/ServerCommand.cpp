/*
 * Adds the `server` subcommand to a CLI11 app and runs one region's room server in the calling
 * thread until a stop signal. Parsed options live in a shared struct that the subcommand's
 * callback passes to the run function. That function loads the optional deployment file, opens the
 * ENet host with a room server inside, then services the host in a loop, printing traffic figures
 * at intervals. The signal handler and the loop share only an atomic flag.
 */
#include "net/ServerCommand.h"

#include "net/DeploymentSettings.h"
#include "net/EnetTransport.h"
#include "net/RoomServer.h"

#include <CLI/CLI.hpp>

#include <atomic>
#include <csignal>
#include <cstdio>
#include <memory>

namespace scramble::net {

namespace {

std::atomic<bool> gStop{false};
// Added to both the total and the per-address limit: a `maxConnections` of 1000 gives the host
// 1064 peer slots.
constexpr std::size_t kSpareHostPeers = 64;

// Does nothing but store the flag, because little else is allowed inside a signal handler; the
// loop sees it once the current `Service` call returns.
extern "C" void OnStopSignal(int) { gStop.store(true); }

struct ServerOptions {
  int port = 0;
  std::string region = "us";
  std::string settingsPath;
  double statsEvery = 30;
};

// Returns the process exit code: 2 when the settings file cannot be loaded, 1 when the host cannot
// open, 0 after a signalled stop. Region mismatches only warn, and the command line wins: with
// "us" listed on port 5000 and `--port 5001`, the server still listens on 5001.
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

  RoomServer* rooms = nullptr;
  // A few peers beyond the server's own limit, so that a connection over it is told why
  // (or makes an idle one give way) instead of getting no answer.
  EnetServerHost host(static_cast<std::uint16_t>(options.port), [&](ServerLink& link) {
    // Ownership goes to the host through the returned pointer; `rooms` merely borrows it for the
    // traffic lines, so it must not be used beyond the host's lifetime.
    auto server = std::make_unique<RoomServer>(settings, link);
    rooms = server.get();
    return server;
  }, settings.maxConnections + kSpareHostPeers, settings.maxConnectionsPerAddress + kSpareHostPeers);
  if (!host.ok()) {
    std::fprintf(stderr, "scramble server: %s\n", host.error().c_str());
    return 1;
  }
  std::signal(SIGINT, OnStopSignal);
  std::signal(SIGTERM, OnStopSignal);
  std::fprintf(stderr, "scramble server: region \"%s\" on UDP port %u\n", settings.region.c_str(), host.port());

  double nextStats = options.statsEvery;
  ServerStats last;
  while (!gStop.load()) {
    host.Service(1);
    if (options.statsEvery > 0 && host.Now() >= nextStats) {
      const ServerStats& s = rooms->stats();
      double span = options.statsEvery;
      std::fprintf(stderr,
                   "scramble server: %zu connections, %zu rooms; %.0f messages/s in, %.0f out, %.0f stream "
                   "batches/s; %llu refusals, %llu disconnected for misbehaviour\n",
                   rooms->connectionCount(), rooms->roomCount(), (s.messagesIn - last.messagesIn) / span,
                   (s.messagesOut - last.messagesOut) / span, (s.streamBatchesOut - last.streamBatchesOut) / span,
                   static_cast<unsigned long long>(s.refusals), static_cast<unsigned long long>(s.expelled));
      // `s` refers to the server's running totals, so a copy is kept for the next difference: 3000
      // messages more after 30 seconds prints as 100/s. Refusals and expulsions are printed as
      // totals.
      last = s;
      // Steps from the planned time, not from now, so a line printed late at 31 s still leaves the
      // next due at 60 s.
      nextStats += options.statsEvery;
    }
  }
  std::fprintf(stderr, "scramble server: stopping\n");
  return 0;
}

}  // namespace

void AddServerCommand(CLI::App& app) {
  // Shared because CLI11 writes into these fields while parsing, after this function has returned;
  // the callback's copy keeps them alive.
  auto options = std::make_shared<ServerOptions>();
  CLI::App* cmd = app.add_subcommand("server", "Run one region's room server on ENet (UDP)");
  cmd->add_option("--port", options->port, "UDP port to listen on")->required()->check(CLI::Range(1, 65535));
  cmd->add_option("--region", options->region, "Region code this server serves")->capture_default_str();
  cmd->add_option("--settings", options->settingsPath, "Deployment settings file (JSON)")->check(CLI::ExistingFile);
  cmd->add_option("--stats-every", options->statsEvery, "Seconds between traffic lines (0: none)")
      ->check(CLI::Range(0.0, 86400.0))
      ->capture_default_str();
  cmd->callback([options] {
    int code = RunServer(*options);
    // A callback returns nothing, so a failing exit code travels as an exception to the code that
    // parses the command line.
    if (code != 0) throw CLI::RuntimeError(code);
  });
}

}  // namespace scramble::net
