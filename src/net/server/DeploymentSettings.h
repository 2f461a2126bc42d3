#pragma once
/// The room service's part of the deployment settings file: where each region's server is and
/// the limits a server runs with.
///
///   {
///     "roomService": {
///       "appVersion": "1",
///       "regions": { "us": "203.0.113.5:5055", "eu": "eu.rooms.example.org:5055" },
///       "workerAddresses": { "us": ["203.0.113.5:5055", ["203.0.113.5:5056", "203.0.113.5:5058"]] },
///       "server": { "workers": 2, "maxPlayersPerRoom": 64, "messagesPerSecond": 200, ... }
///     }
///   }
///
/// "directory" is optional: without it a server's workers share a directory in its memory; with
///   "directory": { "redis": "10.0.0.7:6379", "password": "...", "database": 0,
///                  "publicHost": "203.0.113.5", "leaseSeconds": 3 }
/// every server of the region is a node of one directory in that Redis (the password may also
/// come from SCRAMBLE_REDIS_PASSWORD; it is never logged). "drainDeadline" (seconds, default
/// 600) bounds how long a draining server waits for its matches; "adminPort" is where it serves
/// /healthz, /readyz and /metrics (0: none; --admin-port wins).
///
/// "workerAddresses" is optional: every worker of a region's server, where clients spread their
/// connections (a client without it connects to the region's address, and the server moves it
/// on when that worker is full or its room lives elsewhere). A worker's entry is its address, or
/// the list of its addresses when it needs several ENet hosts (one takes 4031 connections): the
/// first is where clients connect, the others are named only by redirects, and a server binds
/// no port that is not listed. "server.workers" is the number of
/// worker threads a server runs (the command line's --workers wins).
///
/// The other sections (accounts, leaderboard, store links) are the game's: they are read into
/// `services` by the one reader of the file (platform_data/DeploymentFile.h).
/// Every key of "server" is optional and named after the `ServerSettings` field it sets.

#include "net/server/EnetTransport.h"
#include "net/server/ServerSettings.h"
#include "platform/deployment.h"

#include <nlohmann/json_fwd.hpp>

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace scramble::net {

/// Where a region's shared room directory lives.
struct DirectorySettings {
  std::optional<RegionAddress> redis;  ///< none: each server's own, in memory
  std::string password;
  std::uint32_t database = 0;
  std::string publicHost;  ///< the host clients reach this server at (empty: the one they reached)
  double leaseSeconds = 3;
};

struct DeploymentSettings {
  std::string appVersion;
  std::map<std::string, RegionAddress> regions;
  /// Optional: every worker's address per region code (the first of each worker's entry)...
  std::map<std::string, std::vector<RegionAddress>> workerAddresses;
  /// ...and the further addresses of each worker (empty for a worker listed by one address).
  std::map<std::string, std::vector<std::vector<RegionAddress>>> workerHosts;
  /// "server.workers"; 0 when not set.
  std::uint32_t workers = 0;
  ServerSettings server;
  DirectorySettings directory;
  double drainDeadline = 600;
  std::uint16_t adminPort = 0;
  /// Every section as the game sees it (base addresses of the online services, store links).
  Deployment services;
};

/// "host:port" with a port from 1 to 65535.
std::optional<RegionAddress> ParseAddress(std::string_view text, std::string& error);

/// "host:port,host:port,...": the addresses of a region's servers (at least one).
std::optional<std::vector<RegionAddress>> ParseAddressList(std::string_view text, std::string& error);
/// A connector to region `region` that spreads first connects over `addresses`.
std::shared_ptr<EnetConnector> SpreadingConnector(const std::string& region, std::vector<RegionAddress> addresses);

/// The settings from a JSON text; nullopt with `error` naming the bad key or value.
std::optional<DeploymentSettings> ParseDeploymentSettings(std::string_view json, std::string& error);
std::optional<DeploymentSettings> LoadDeploymentSettings(const std::string& path, std::string& error);
/// The same from the file's JSON, read by the one reader of the file (platform_data/DeploymentFile.h).
std::optional<DeploymentSettings> ReadDeploymentSettings(const nlohmann::json& root, std::string& error);

}  // namespace scramble::net
