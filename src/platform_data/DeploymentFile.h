#pragma once
// Reading the deployment settings file into the game's `Deployment` (platform/deployment.h).
// The room service's server limits in the same file are read by the room server itself.

#include "platform/deployment.h"

#include <optional>
#include <string>
#include <string_view>

namespace scramble {

/// The settings from a JSON text; nullopt with `error` naming the bad key or value. Missing
/// sections and keys keep their defaults; a file that names only the accounts base address
/// gets the leaderboard in its "leaderboard/" folder.
std::optional<Deployment> ParseDeployment(std::string_view json, std::string& error);
std::optional<Deployment> LoadDeployment(const std::string& path, std::string& error);

/// The whole text of the settings file at `path`; nullopt with `error` saying it cannot be read.
std::optional<std::string> ReadSettingsFile(const std::string& path, std::string& error);

/// Whether `url` can serve as a base address: http or https, ending in "/".
bool IsBaseUrl(std::string_view url);

}  // namespace scramble
