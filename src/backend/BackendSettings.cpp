/*
 * Turns a JSON object into service settings by starting from the built-in defaults and overwriting
 * those whose keys are present. Small helpers each look up one key, check its type and range, and
 * either write the value or leave an error that names the key. The parser chains them and stops at
 * the first failure, so a caller gets complete settings or none.
 */
#include "backend/BackendSettings.h"

#include <nlohmann/json.hpp>

#include <cstdio>

namespace scramble::backend {

namespace {
using Json = nlohmann::json;

bool Number(const Json& j, const char* key, double& out, double min, double max, std::string& error) {
  auto it = j.find(key);
  // A missing key counts as success and leaves `out` alone, which is how the defaults survive.
  if (it == j.end()) return true;
  if (!it->is_number() || it->get<double>() < min || it->get<double>() > max) {
    char range[64];
    // %g keeps six significant digits, so a limit of 1048576 reads as 1.04858e+06 in the message.
    std::snprintf(range, sizeof range, " must be a number from %g to %g", min, max);
    error = std::string("backend.") + key + range;
    return false;
  }
  out = it->get<double>();
  return true;
}

// Goes through a double so that Number can check the range before the cast; a fraction is cut off,
// so 300.7 becomes 300. The current value seeds `v`, so a missing key writes the default back.
bool Size(const Json& j, const char* key, std::size_t& out, double min, double max, std::string& error) {
  double v = static_cast<double>(out);
  if (!Number(j, key, v, min, max, error)) return false;
  out = static_cast<std::size_t>(v);
  return true;
}

bool Limit(const Json& j, const char* key, RateLimit& out, std::string& error) {
  auto it = j.find(key);
  if (it == j.end()) return true;
  if (!it->is_object()) {
    error = std::string("backend.") + key + " must be {\"burst\": n, \"perSecond\": r}";
    return false;
  }
  std::string inner;
  // Each half is optional: {"burst": 5} changes the burst and keeps the default refill rate.
  if (!Number(*it, "burst", out.burst, 0, 1e9, inner) || !Number(*it, "perSecond", out.perSecond, 0, 1e9, inner)) {
    // Number writes "backend.burst must be..." into `inner`; cutting through the first dot and
    // adding the outer key gives, for example, "backend.reportsPerName: burst must be a number
    // from 0 to 1e+09".
    error = std::string("backend.") + key + ": " + inner.substr(inner.find('.') + 1);
    return false;
  }
  return true;
}
bool Proxies(const Json& j, std::vector<std::string>& out, std::string& error) {
  auto it = j.find("trustedProxies");
  if (it == j.end()) return true;
  if (!it->is_array()) {
    error = "backend.trustedProxies must be a list of addresses";
    return false;
  }
  // A given list replaces the default instead of adding to it, so an empty array leaves no
  // proxies.
  out.clear();
  for (const auto& a : *it) {
    if (!a.is_string() || a.get<std::string>().empty()) {
      error = "backend.trustedProxies must be a list of addresses";
      return false;
    }
    out.push_back(a.get<std::string>());
  }
  return true;
}
}  // namespace

std::optional<BackendSettings> ParseBackendSettings(std::string_view text, std::string& error) {
  // With exceptions turned off, malformed text comes back as a discarded value and ends in the
  // same error as valid JSON that isn't an object.
  Json j = Json::parse(text.begin(), text.end(), nullptr, false);
  if (j.is_discarded() || !j.is_object()) {
    error = "the backend settings are not a JSON object";
    return std::nullopt;
  }
  BackendSettings s;
  // The int settings pass through doubles because Number writes only doubles; they are cast back
  // once every check has passed.
  double entries = s.maxLeaderboardEntries;
  double backlog = s.listenBacklog, threads = s.serverThreads;
  // The && chain stops at the first bad value, so `error` describes that one and later keys aren't
  // looked at.
  bool ok = Size(j, "maxBodyBytes", s.maxBodyBytes, 256, 1 << 20, error) &&
            Size(j, "maxNameBytes", s.maxNameBytes, 1, 1024, error) &&
            Number(j, "maxLeaderboardEntries", entries, 1, 100000, error) &&
            Limit(j, "lookupsPerAddress", s.lookupsPerAddress, error) &&
            Limit(j, "statusPollsPerAddress", s.statusPollsPerAddress, error) &&
            Limit(j, "reportsPerAddress", s.reportsPerAddress, error) &&
            Limit(j, "reportsPerName", s.reportsPerName, error) &&
            Limit(j, "accountWritesPerAddress", s.accountWritesPerAddress, error) &&
            Limit(j, "statusUpdatesPerAccount", s.statusUpdatesPerAccount, error) &&
            Limit(j, "leaderboardGetsPerAddress", s.leaderboardGetsPerAddress, error) &&
            Number(j, "leaderboardCacheSeconds", s.leaderboardCacheSeconds, 0, 3600, error) &&
            Size(j, "rateTableSize", s.rateTableSize, 16, 1e8, error) &&
            Size(j, "maxHeaderBytes", s.maxHeaderBytes, 1024, 1 << 20, error) &&
            Size(j, "maxHeaders", s.maxHeaders, 4, 10000, error) &&
            Number(j, "requestSeconds", s.requestSeconds, 0.1, 3600, error) &&
            Size(j, "connectionsPerAddress", s.connectionsPerAddress, 1, 1e6, error) &&
            Size(j, "maxConnections", s.maxConnections, 1, 1e6, error) &&
            Number(j, "listenBacklog", backlog, 1, 1 << 20, error) &&
            Number(j, "serverThreads", threads, 0, 256, error) &&
            Proxies(j, s.trustedProxies, error) &&
            Number(j, "presenceSeconds", s.presenceSeconds, 1, 1e7, error);
  if (!ok) return std::nullopt;
  s.maxLeaderboardEntries = static_cast<int>(entries);
  s.listenBacklog = static_cast<int>(backlog);
  s.serverThreads = static_cast<int>(threads);
  return s;
}

}  // namespace scramble::backend
