/*
 * Turns the text of a JSON settings file into a Deployment that starts from its defaults and is
 * overwritten key by key. Loading runs from reading the file, through parsing it to a root object,
 * to checking each section in turn. Failures travel back through one shared error string, and the
 * first bad value ends the read with no partial result. Absent keys are not errors, and keys the
 * code does not look up are ignored.
 */
#include "platform_data/DeploymentFile.h"

#include <nlohmann/json.hpp>

#include <fstream>
#include <sstream>

namespace scramble {

namespace {

using Json = nlohmann::json;

// True means no fault rather than that a value was found: an absent key leaves `out` with its
// default, and so does a value of the wrong type, which returns false.
bool ReadString(const Json& section, const char* sectionName, const char* key, std::string& out,
                std::string& error) {
  auto it = section.find(key);
  if (it == section.end()) return true;
  if (!it->is_string()) {
    error = std::string(sectionName) + "." + key + " must be a string";
    return false;
  }
  out = it->get<std::string>();
  return true;
}

// `given` turns true only for a present and accepted address, which lets the caller tell a
// configured address from a default one. The text goes through a local string first, so `out`
// never holds a refused address.
bool ReadBaseUrl(const Json& section, const char* sectionName, std::string& out, bool& given,
                 std::string& error) {
  if (!section.contains("baseUrl")) return true;
  std::string url;
  if (!ReadString(section, sectionName, "baseUrl", url, error)) return false;
  if (!IsBaseUrl(url)) {
    error = std::string(sectionName) + ".baseUrl \"" + url +
            "\" must start with http:// or https:// and end with \"/\"";
    return false;
  }
  out = url;
  given = true;
  return true;
}

bool ReadSeconds(const Json& section, const char* sectionName, const char* key, double& out, std::string& error) {
  auto it = section.find(key);
  if (it == section.end()) return true;
  // The type test comes first because get<double>() throws on a non-number. Whole numbers pass
  // too: 600 is accepted, while 0 and 600.5 are refused.
  if (!it->is_number() || it->get<double>() <= 0 || it->get<double>() > 600) {
    error = std::string(sectionName) + "." + key + " must be a number of seconds above 0 and at most 600";
    return false;
  }
  out = it->get<double>();
  return true;
}

}  // namespace

const Json* SettingsSection(const Json& root, const char* name, std::string& error) {
  auto it = root.find(name);
  if (it == root.end()) return nullptr;
  // Null comes back for a wrong type as well as for an absent section, so callers must look at
  // `error` to tell the two apart.
  if (!it->is_object()) {
    error = std::string(name) + " must be an object";
    return nullptr;
  }
  return &*it;
}

bool ParseSettingsJson(std::string_view text, Json& root, std::string& error) {
  // The last argument turns exceptions off, so malformed text yields a discarded value that the
  // next test catches. An array or a bare number parses but is refused there too.
  root = Json::parse(text.begin(), text.end(), nullptr, false);
  if (root.is_discarded() || !root.is_object()) {
    error = "the deployment settings are not a JSON object";
    return false;
  }
  return true;
}

bool LoadSettingsJson(const std::string& path, Json& root, std::string& error) {
  const auto text = ReadSettingsFile(path, error);
  // The read error already names the path, so only parse errors get it as a prefix below.
  if (!text) return false;
  if (!ParseSettingsJson(*text, root, error)) {
    error = path + ": " + error;
    return false;
  }
  return true;
}

bool IsBaseUrl(std::string_view url) {
  const bool scheme = url.starts_with("http://") || url.starts_with("https://");
  const std::size_t hostStart = url.find("//") + 2;
  return scheme && url.size() > hostStart + 1 && url.back() == '/';
}

std::optional<Deployment> ParseDeployment(std::string_view text, std::string& error) {
  Json root;
  if (!ParseSettingsJson(text, root, error)) return std::nullopt;
  return ReadDeployment(root, error);
}

std::optional<Deployment> ReadDeployment(const Json& root, std::string& error) {
  Deployment out;
  // The checks after each section take any text in `error` as a failure, so a message left from an
  // earlier call would reject a good file.
  error.clear();
  if (const Json* rs = SettingsSection(root, "roomService", error)) {
    if (!ReadString(*rs, "roomService", "appVersion", out.roomService.appVersion, error)) return std::nullopt;
    if (auto regions = rs->find("regions"); regions != rs->end()) {
      if (!regions->is_object()) {
        error = "roomService.regions must map region codes to \"host:port\"";
        return std::nullopt;
      }
      for (auto& [code, address] : regions->items()) {
        if (!address.is_string()) {
          error = "roomService.regions." + code + " must be a \"host:port\" string";
          return std::nullopt;
        }
        // Assigns region by region without clearing the map first, so entries already there under
        // other codes stay.
        out.roomService.regions[code] = address.get<std::string>();
      }
    }
  }
  // Catches a section that is present but not an object, which skipped the block above just as an
  // absent one does.
  if (!error.empty()) return std::nullopt;
  bool accountsGiven = false;
  bool leaderboardGiven = false;
  if (const Json* s = SettingsSection(root, "accounts", error)) {
    if (!ReadBaseUrl(*s, "accounts", out.accounts.baseUrl, accountsGiven, error)) return std::nullopt;
  }
  if (!error.empty()) return std::nullopt;
  if (const Json* s = SettingsSection(root, "leaderboard", error)) {
    if (!ReadBaseUrl(*s, "leaderboard", out.leaderboard.baseUrl, leaderboardGiven, error)) return std::nullopt;
  }
  if (!error.empty()) return std::nullopt;
  // Plain joining works because IsBaseUrl made sure that the accounts address ends in a slash. An
  // explicit leaderboard address wins.
  if (accountsGiven && !leaderboardGiven) out.leaderboard.baseUrl = out.accounts.baseUrl + "leaderboard/";
  if (const Json* s = SettingsSection(root, "storeLinks", error)) {
    if (!ReadString(*s, "storeLinks", "storePage", out.storeLinks.storePage, error) ||
        !ReadString(*s, "storeLinks", "privacyPolicy", out.storeLinks.privacyPolicy, error) ||
        !ReadString(*s, "storeLinks", "moreGames", out.storeLinks.moreGames, error)) {
      return std::nullopt;
    }
  }
  if (!error.empty()) return std::nullopt;
  if (const Json* s = SettingsSection(root, "http", error)) {
    if (!ReadSeconds(*s, "http", "connectTimeoutSeconds", out.http.connectTimeoutSeconds, error) ||
        !ReadSeconds(*s, "http", "totalTimeoutSeconds", out.http.totalTimeoutSeconds, error) ||
        !ReadString(*s, "http", "caFile", out.http.caFile, error)) {
      return std::nullopt;
    }
  }
  if (!error.empty()) return std::nullopt;
  return out;
}

std::optional<std::string> ReadSettingsFile(const std::string& path, std::string& error) {
  std::ifstream in(path);
  if (!in) {
    error = "cannot read \"" + path + "\"";
    return std::nullopt;
  }
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

std::optional<Deployment> LoadDeployment(const std::string& path, std::string& error) {
  Json root;
  if (!LoadSettingsJson(path, root, error)) return std::nullopt;
  auto settings = ReadDeployment(root, error);
  if (!settings) error = path + ": " + error;
  return settings;
}

}  // namespace scramble
