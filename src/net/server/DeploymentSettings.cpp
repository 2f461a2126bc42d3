/*
 * Reads the server's deployment settings from JSON and refuses values outside their limits. Text
 * or a file is first parsed to a JSON root, which `ReadDeploymentSettings` turns into a result in
 * stages: the services shared with the game, region addresses, worker addresses, the directory,
 * the two top-level numbers and the server limits. Absent optional settings keep the defaults of
 * their structs. The first problem ends the reading with an empty optional and a message in
 * `error`, so a caller never receives half-read settings.
 */
#include "net/server/DeploymentSettings.h"

#include "net/wire/Messages.h"
#include "platform_data/DeploymentFile.h"

#include <nlohmann/json.hpp>

#include <charconv>
#include <sstream>

namespace scramble::net {

namespace {

using Json = nlohmann::json;

// The most a player's entry in a snapshot takes besides its properties (actor, nickname, flag),
// and the room's besides its properties and players.
constexpr std::uint64_t kPlayerEntryBytes = 5 + 5 + 64 + 1;
constexpr std::uint64_t kRoomEntryBytes = 1 + 5 + 128 + 2 + 5 + 5 + 5 + 5 + 8 + 5;

// Reads one optional number of the server section. A missing key counts as success and leaves
// `out` at its default; false means that `error` has been filled in.
template <class T>
bool ReadNumber(const Json& server, const char* key, T& out, double min, double max, std::string& error) {
  auto it = server.find(key);
  if (it == server.end()) return true;
  if (!it->is_number()) {
    error = std::string("roomService.server.") + key + " must be a number";
    return false;
  }
  double v = it->get<double>();
  // Written as a negated test so that NaN, which fails both comparisons, is refused too. The range
  // is checked before the cast below because converting a double that does not fit an integer type
  // is undefined.
  if (!(v >= min && v <= max)) {
    std::ostringstream range;
    range << " must be from " << min << " to " << max;
    error = std::string("roomService.server.") + key + range.str();
    return false;
  }
  // For an integer `T` a fraction is dropped, not refused: 2.9 is stored as 2.
  out = static_cast<T>(v);
  return true;
}

}  // namespace

std::optional<RegionAddress> ParseAddress(std::string_view text, std::string& error) {
  // The last colon separates the port, so a host may itself contain colons: "::1:7000" gives host
  // "::1" and port 7000. Brackets around a host are kept as part of it.
  auto colon = text.rfind(':');
  if (colon == std::string_view::npos || colon == 0) {
    error = "address \"" + std::string(text) + "\" is not host:port";
    return std::nullopt;
  }
  std::string_view portText = text.substr(colon + 1);
  unsigned port = 0;
  auto [end, ec] = std::from_chars(portText.data(), portText.data() + portText.size(), port);
  // `end` must reach the end of the text, or "7000x" would pass as 7000. An empty port, a sign or
  // a number too large for `unsigned` fails through `ec`.
  if (ec != std::errc() || end != portText.data() + portText.size() || port == 0 || port > 65535) {
    error = "address \"" + std::string(text) + "\" has no port from 1 to 65535";
    return std::nullopt;
  }
  return RegionAddress{std::string(text.substr(0, colon)), static_cast<std::uint16_t>(port)};
}

std::optional<std::vector<RegionAddress>> ParseAddressList(std::string_view text, std::string& error) {
  std::vector<RegionAddress> out;
  while (true) {
    const std::size_t comma = text.find(',');
    // Without a comma `substr` takes the whole rest. Nothing is trimmed and empty items are
    // errors: "a:1,b:2" gives two addresses, "a:1," fails on the empty text after the comma, and a
    // space after a comma becomes part of the host.
    auto a = ParseAddress(text.substr(0, comma), error);
    if (!a) return std::nullopt;
    out.push_back(std::move(*a));
    if (comma == std::string_view::npos) break;
    text.remove_prefix(comma + 1);
  }
  return out;
}

std::shared_ptr<EnetConnector> SpreadingConnector(const std::string& region, std::vector<RegionAddress> addresses) {
  // `addresses` must not be empty, since `front()` needs an element. The first address is copied
  // here, before the list is moved below.
  std::map<std::string, RegionAddress> regions{{region, addresses.front()}};
  std::map<std::string, std::vector<RegionAddress>> workers;
  // The worker list includes the first address as well. With a single address there is nothing to
  // spread over, and the map stays empty.
  if (addresses.size() > 1) workers[region] = std::move(addresses);
  return std::make_shared<EnetConnector>(std::move(regions), std::move(workers));
}

std::optional<DeploymentSettings> ParseDeploymentSettings(std::string_view text, std::string& error) {
  Json root;
  if (!ParseSettingsJson(text, root, error)) return std::nullopt;
  return ReadDeploymentSettings(root, error);
}

std::optional<DeploymentSettings> ReadDeploymentSettings(const Json& root, std::string& error) {
  DeploymentSettings out;
  // The game's reading of the file holds the version and the regions' addresses as text.
  auto services = ReadDeployment(root, error);
  if (!services) return std::nullopt;
  out.services = std::move(*services);
  // Taken from `out.services`, because `services` was moved from on the line above.
  out.appVersion = out.services.roomService.appVersion;
  for (const auto& [code, address] : out.services.roomService.regions) {
    auto a = ParseAddress(address, error);
    if (!a) {
      // `ParseAddress` knows only the text, so the setting's path is put in front of its message
      // here and in the sections below.
      error = "roomService.regions." + code + ": " + error;
      return std::nullopt;
    }
    out.regions[code] = *a;
  }
  const Json* rs = SettingsSection(root, "roomService", error);
  if (!rs) return out;  // ReadDeployment refused a section that is not an object
  if (auto workers = rs->find("workerAddresses"); workers != rs->end()) {
    if (!workers->is_object()) {
      error = "roomService.workerAddresses must map region codes to lists of \"host:port\"";
      return std::nullopt;
    }
    for (auto& [code, list] : workers->items()) {
      // An empty list is refused, so a region named here has at least one worker.
      if (!list.is_array() || list.empty() || list.size() > 256) {
        error = "roomService.workerAddresses." + code + " must be a list of 1 to 256 \"host:port\" strings";
        return std::nullopt;
      }
      std::vector<RegionAddress>& out_list = out.workerAddresses[code];
      // Kept parallel to `out_list`: index i in both is the same worker, with its first address
      // there and its further ones here.
      std::vector<std::vector<RegionAddress>>& out_hosts = out.workerHosts[code];
      for (auto& entry : list) {
        // A worker's address, or the list of its addresses (one per ENet host).
        const bool several = entry.is_array();
        if (several && (entry.empty() || entry.size() > 16)) {
          error = "roomService.workerAddresses." + code + ": a worker's list holds 1 to 16 \"host:port\" strings";
          return std::nullopt;
        }
        std::vector<RegionAddress> addresses;
        // A lone string is wrapped in an array of one, so both forms take the same path. An array
        // nested inside a worker's list is refused as not being a string.
        for (auto& address : several ? entry : Json::array({entry})) {
          if (!address.is_string()) {
            error = "roomService.workerAddresses." + code + " must hold \"host:port\" strings";
            return std::nullopt;
          }
          auto a = ParseAddress(address.get<std::string>(), error);
          if (!a) {
            error = "roomService.workerAddresses." + code + ": " + error;
            return std::nullopt;
          }
          addresses.push_back(*a);
        }
        out_list.push_back(addresses.front());
        // For ["a:1", "a:2"] `out_list` gets a:1 and this gets a list holding a:2. A plain string
        // adds an empty list, which is what keeps the indexes in step.
        out_hosts.emplace_back(addresses.begin() + 1, addresses.end());
      }
    }
  }
  if (auto dir = rs->find("directory"); dir != rs->end()) {
    if (!dir->is_object()) {
      error = "roomService.directory must be an object";
      return std::nullopt;
    }
    DirectorySettings& d = out.directory;
    // Goes through the keys present instead of looking up known ones, so a misspelt directory
    // setting is refused. The server section below is read by lookup and does not notice unknown
    // keys.
    for (auto& [key, value] : dir->items()) {
      if (key == "redis" || key == "password" || key == "publicHost") {
        if (!value.is_string()) {
          error = "roomService.directory." + key + " must be a string";
          return std::nullopt;
        }
        if (key == "password") d.password = value.get<std::string>();
        if (key == "publicHost") d.publicHost = value.get<std::string>();
        if (key == "redis") {
          auto a = ParseAddress(value.get<std::string>(), error);
          if (!a) {
            error = "roomService.directory.redis: " + error;
            return std::nullopt;
          }
          d.redis = *a;
        }
      } else if (key == "database" || key == "leaseSeconds") {
        if (!value.is_number()) {
          error = "roomService.directory." + key + " must be a number";
          return std::nullopt;
        }
        const double v = value.get<double>();
        // The range is tested before the cast to `int`, which would be undefined for a huge value.
        // A database of 2.5 is refused because it differs from 2.0, while a lease of 2.5 seconds
        // is accepted.
        if (key == "database" ? (v < 0 || v > 1023 || v != static_cast<double>(static_cast<int>(v))) : (v < 1 || v > 600)) {
          error = "roomService.directory." + key + (key == "database" ? " must be a whole number from 0 to 1023"
                                                                       : " must be from 1 to 600 seconds");
          return std::nullopt;
        }
        if (key == "database") d.database = static_cast<std::uint32_t>(v);
        if (key == "leaseSeconds") d.leaseSeconds = v;
      } else {
        error = "roomService.directory." + key + " is not a setting";
        return std::nullopt;
      }
    }
  }
  for (const char* key : {"drainDeadline", "adminPort"}) {
    auto v = rs->find(key);
    if (v == rs->end()) continue;
    // The two settings share the loop and differ in upper limit, message and target. A fraction is
    // kept for the deadline but dropped for the port, so 8080.9 becomes 8080.
    const bool port = std::string_view(key) == "adminPort";
    if (!v->is_number() || v->get<double>() < 0 || v->get<double>() > (port ? 65535 : 86400)) {
      error = std::string("roomService.") + key + (port ? " must be a port from 0 to 65535" : " must be from 0 to 86400 seconds");
      return std::nullopt;
    }
    if (port) {
      out.adminPort = static_cast<std::uint16_t>(v->get<double>());
    } else {
      out.drainDeadline = v->get<double>();
    }
  }
  if (auto server = rs->find("server"); server != rs->end()) {
    if (!server->is_object()) {
      error = "roomService.server must be an object";
      return std::nullopt;
    }
    ServerSettings& s = out.server;
    // The chain stops at the first failure, so `error` describes the first bad setting in this
    // order. Values already stored in `s` do not matter then, as `out` is not returned.
    bool ok = ReadNumber(*server, "workers", out.workers, 1, 256, error) &&
              ReadNumber(*server, "redirectTokenLifetime", s.redirectTokenLifetime, 0.5, 600, error) &&
              ReadNumber(*server, "maxPendingRedirects", s.maxPendingRedirects, 1, 1e6, error) &&
              ReadNumber(*server, "placementSlack", s.placementSlack, 0, 1e6, error) &&
              ReadNumber(*server, "roomListsPerSecond", s.roomListsPerSecond, 0.01, 1e6, error) &&
              ReadNumber(*server, "roomListBurst", s.roomListBurst, 1, 1e6, error) &&
              ReadNumber(*server, "namedJoinsPerSecond", s.namedJoinsPerSecond, 0.001, 1e6, error) &&
              ReadNumber(*server, "namedJoinBurst", s.namedJoinBurst, 1, 1e6, error) &&
              ReadNumber(*server, "namedJoinsPerSecondPerAddress", s.namedJoinsPerSecondPerAddress, 0.001, 1e6, error) &&
              ReadNumber(*server, "namedJoinBurstPerAddress", s.namedJoinBurstPerAddress, 1, 1e6, error) &&
              ReadNumber(*server, "maxPlayersPerRoom", s.maxPlayersPerRoom, 1, 255, error) &&
              ReadNumber(*server, "maxRooms", s.maxRooms, 1, 1e6, error) &&
              ReadNumber(*server, "maxRoomPropertyBytes", s.maxRoomPropertyBytes, 64, 1 << 20, error) &&
              ReadNumber(*server, "maxPlayerPropertyBytes", s.maxPlayerPropertyBytes, 64, 1 << 20, error) &&
              ReadNumber(*server, "maxCachedEvents", s.maxCachedEvents, 0, 1e6, error) &&
              ReadNumber(*server, "maxCachedBytes", s.maxCachedBytes, 0, 1 << 30, error) &&
              ReadNumber(*server, "streamHold", s.streamHold, 0, 1, error) &&
              ReadNumber(*server, "helloTimeout", s.helloTimeout, 0.1, 600, error) &&
              ReadNumber(*server, "inactiveAfter", s.inactiveAfter, 0.1, 600, error) &&
              ReadNumber(*server, "dropAfter", s.dropAfter, 0.1, 3600, error) &&
              ReadNumber(*server, "maxResumeBacklogMessages", s.maxResumeBacklogMessages, 1, 1e6, error) &&
              ReadNumber(*server, "maxResumeBacklogBytes", s.maxResumeBacklogBytes, 1024, 1 << 30, error) &&
              ReadNumber(*server, "maxHeldPlayers", s.maxHeldPlayers, 0, 1e6, error) &&
              ReadNumber(*server, "messagesPerSecond", s.messagesPerSecond, 1, 1e6, error) &&
              ReadNumber(*server, "messageBurst", s.messageBurst, 1, 1e6, error) &&
              ReadNumber(*server, "bytesPerSecond", s.bytesPerSecond, 1024, 1e9, error) &&
              ReadNumber(*server, "byteBurst", s.byteBurst, 1024, 1e9, error) &&
              ReadNumber(*server, "strikesPerSecond", s.strikesPerSecond, 0, 1e6, error) &&
              ReadNumber(*server, "strikeBurst", s.strikeBurst, 1, 1e6, error) &&
              ReadNumber(*server, "refusalsPerSecond", s.refusalsPerSecond, 0, 1e6, error) &&
              ReadNumber(*server, "maxConnections", s.maxConnections, 1, 65000, error) &&
              ReadNumber(*server, "maxConnectionsPerAddress", s.maxConnectionsPerAddress, 1, 4000, error) &&
              ReadNumber(*server, "connectsPerSecondPerAddress", s.connectsPerSecondPerAddress, 0.01, 1e6, error) &&
              ReadNumber(*server, "connectBurstPerAddress", s.connectBurstPerAddress, 1, 1e6, error) &&
              ReadNumber(*server, "lobbyIdleLimit", s.lobbyIdleLimit, 1, 86400, error) &&
              ReadNumber(*server, "maxHalfOpenPerAddress", s.maxHalfOpenPerAddress, 1, 4000, error) &&
              ReadNumber(*server, "maxHalfOpen", s.maxHalfOpen, 1, 4000, error) &&
              ReadNumber(*server, "handshakeTimeout", s.handshakeTimeout, 0.5, 60, error) &&
              ReadNumber(*server, "joinBytesPerSecond", s.joinBytesPerSecond, 1024, 1e9, error) &&
              ReadNumber(*server, "joinByteBurst", s.joinByteBurst, 64 * 1024, 1e10, error) &&
              ReadNumber(*server, "maxQueuedBytesPerConnection", s.maxQueuedBytesPerConnection, 2 << 20, 1 << 30, error) &&
              ReadNumber(*server, "maxQueuedMessagesPerConnection", s.maxQueuedMessagesPerConnection, 64, 1e6, error) &&
              ReadNumber(*server, "maxRedirectsPerAddress", s.maxRedirectsPerAddress, 1, 1e6, error) &&
              ReadNumber(*server, "logLinesPerSecond", s.logLinesPerSecond, 0, 1e6, error) &&
              ReadNumber(*server, "logBurst", s.logBurst, 1, 1e6, error);
    if (!ok) return std::nullopt;
    // Compares the final values, whether set or default, so raising only inactiveAfter to the
    // default of dropAfter or beyond is refused. Equal values are refused too. This and the
    // following cross-checks run only when the file has a server section.
    if (s.dropAfter <= s.inactiveAfter) {
      error = "roomService.server.dropAfter must be longer than inactiveAfter";
      return std::nullopt;
    }
    // A joiner's snapshot holds the room's properties and every player's: it must fit one
    // server message whatever the players set.
    const std::uint64_t snapshot = std::uint64_t{s.maxRoomPropertyBytes} +
                                   std::uint64_t{s.maxPlayersPerRoom} * (s.maxPlayerPropertyBytes + kPlayerEntryBytes) +
                                   kRoomEntryBytes;
    // With 4096 bytes of room properties and 8 players of 1024 bytes each, the sum is 4096 + 8 *
    // (1024 + 75) + 169 = 13057 bytes. When a new field enlarges a snapshot entry, the two
    // constants at the top must grow with it, or this check passes rooms whose snapshot does not
    // fit.
    if (snapshot > kMaxServerMessageBytes) {
      error = "roomService.server: a room's snapshot could take " + std::to_string(snapshot) +
              " bytes (maxRoomPropertyBytes + maxPlayersPerRoom x maxPlayerPropertyBytes), more than the " +
              std::to_string(kMaxServerMessageBytes) + " of a server message";
      return std::nullopt;
    }
    // The joiner's queue takes a full cache and snapshot at once.
    if (std::uint64_t{s.maxQueuedBytesPerConnection} < std::uint64_t{s.maxCachedBytes} + kMaxServerMessageBytes) {
      // Both byte settings have the same upper limit of 1 << 30, so a cache set to that limit
      // cannot pass with a queue size read from the file: the queue must also have room for a
      // server message.
      error = "roomService.server.maxQueuedBytesPerConnection must hold maxCachedBytes and a whole server message";
      return std::nullopt;
    }
    // The same rule counted in messages: 1000 cached events need a queue of at least 1064.
    if (s.maxQueuedMessagesPerConnection < s.maxCachedEvents + 64) {
      error = "roomService.server.maxQueuedMessagesPerConnection must hold maxCachedEvents and 64 more";
      return std::nullopt;
    }
  }
  return out;
}

std::optional<DeploymentSettings> LoadDeploymentSettings(const std::string& path, std::string& error) {
  Json root;
  if (!LoadSettingsJson(path, root, error)) return std::nullopt;
  auto settings = ReadDeploymentSettings(root, error);
  // The path is added only to errors about the content; a failure of `LoadSettingsJson` is passed
  // on with the message it set.
  if (!settings) error = path + ": " + error;
  return settings;
}

}  // namespace scramble::net
