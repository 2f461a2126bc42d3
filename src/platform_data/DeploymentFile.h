#pragma once
// The one reader of the deployment settings file: its text read and parsed once, for every
// part that reads a section of it (the game's `Deployment` here, platform/deployment.h; the
// room service's limits in net/server/DeploymentSettings; the backend's settings).

#include "platform/deployment.h"

#include <nlohmann/json_fwd.hpp>

#include <optional>
#include <string>
#include <string_view>

namespace scramble {

/// The settings file's JSON object from its text; false with `error` when it is not one.
bool ParseSettingsJson(std::string_view text, nlohmann::json& root, std::string& error);
/// The same from the file at `path`; false with `error` naming the file and what is wrong.
bool LoadSettingsJson(const std::string& path, nlohmann::json& root, std::string& error);
/// The section `name` of the file: null when absent, and also when it is not an object, with
/// `error` saying so (`error` stays empty for an absent section).
const nlohmann::json* SettingsSection(const nlohmann::json& root, const char* name, std::string& error);

/// The game's sections of an already parsed file; nullopt with `error` naming the bad key.
std::optional<Deployment> ReadDeployment(const nlohmann::json& root, std::string& error);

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
