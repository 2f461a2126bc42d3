#pragma once
/// The room service's part of the deployment settings file: where each region's server is and
/// the limits a server runs with.
///
///   {
///     "roomService": {
///       "appVersion": "1",
///       "regions": { "us": "203.0.113.5:5055", "eu": "eu.rooms.example.org:5055" },
///       "server": { "maxPlayersPerRoom": 64, "messagesPerSecond": 200, ... }
///     }
///   }
///
/// The other sections (accounts, leaderboard, store links) are the game's: they are read into
/// `services` by the runtime's reader of the same file (runtime/deployment/DeploymentFile.h).
/// Every key of "server" is optional and named after the `ServerSettings` field it sets.

#include "net/EnetTransport.h"
#include "net/ServerSettings.h"
#include "platform/deployment.h"

#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace scramble::net {

struct DeploymentSettings {
  std::string appVersion;
  std::map<std::string, RegionAddress> regions;
  ServerSettings server;
  /// Every section as the game sees it (base addresses of the online services, store links).
  Deployment services;
};

/// "host:port" with a port from 1 to 65535.
std::optional<RegionAddress> ParseAddress(std::string_view text, std::string& error);

/// The settings from a JSON text; nullopt with `error` naming the bad key or value.
std::optional<DeploymentSettings> ParseDeploymentSettings(std::string_view json, std::string& error);
std::optional<DeploymentSettings> LoadDeploymentSettings(const std::string& path, std::string& error);

}  // namespace scramble::net
