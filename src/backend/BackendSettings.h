#pragma once
// The settings of the account and leaderboard service: field limits, rate limits and how
// presence ages. Every value has a default suited to a public deployment; the "backend"
// section of the deployment settings file overrides any of them by name.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace scramble::backend {

/// A token bucket: `burst` requests at once, refilled at `perSecond`.
struct RateLimit {
  double burst = 0;
  double perSecond = 0;
};

struct BackendSettings {
  /// Longest accepted request body, in bytes (the client's forms are a few dozen bytes).
  std::size_t maxBodyBytes = 4096;
  /// Longest accepted player name, in bytes of UTF-8. Names are also at most 12 characters
  /// (the game's nickname rule); twelve characters take at most 48 bytes.
  std::size_t maxNameBytes = 48;
  /// Most leaderboard entries one fetch returns.
  int maxLeaderboardEntries = 1000;

  /// Name lookups ("get-details") from one address. Generous: many phones share one address
  /// behind a carrier's NAT.
  RateLimit lookupsPerAddress{240, 4};
  /// Friend status polls ("get-status") from one address (a player with many friends polls
  /// each of them every 5 seconds).
  RateLimit statusPollsPerAddress{1200, 60};
  /// Win reports ("set") from one address.
  RateLimit reportsPerAddress{60, 1};
  /// Win reports for one name: one match takes well over a minute, so a name cannot earn a
  /// steady stream of wins; a small burst allows quick matches.
  RateLimit reportsPerName{3, 1.0 / 60};
  /// Account writes (add-user, set-username, update-status) from one address.
  RateLimit accountWritesPerAddress{240, 4};
  /// Presence updates for one account.
  RateLimit statusUpdatesPerAccount{20, 0.5};
  /// Leaderboard fetches ("get") from one address: each answer can be tens of kilobytes.
  RateLimit leaderboardGetsPerAddress{60, 1};
  /// How long a leaderboard answer is served again before the database is asked anew (a win
  /// reported to this instance clears it at once).
  double leaderboardCacheSeconds = 1;
  /// Keys each in-memory rate table keeps. Past it, buckets that are full again are forgotten;
  /// when none is, new keys are refused until one is.
  std::size_t rateTableSize = 100000;

  // The HTTP layer: bounds that hold before a request is read.
  /// Longest request line and headers together, in bytes.
  std::size_t maxHeaderBytes = 8192;
  /// Most header lines in one request.
  std::size_t maxHeaders = 64;
  /// A connection delivers each whole request within this many seconds of opening or of its
  /// last answer, however it trickles; kept-alive connections idle no longer than this either.
  double requestSeconds = 10;
  /// Open connections from one address (trusted proxies are not counted).
  std::size_t connectionsPerAddress = 256;
  /// Open connections in all.
  std::size_t maxConnections = 16384;
  /// Connections the kernel queues before the server accepts them.
  int listenBacklog = 4096;
  /// Threads serving connections (0: one per core, at most 8).
  int serverThreads = 0;
  /// Addresses of reverse proxies whose X-Forwarded-For names the client. From anyone else
  /// the header is ignored.
  std::vector<std::string> trustedProxies;

  /// An account reads as offline once this many seconds pass without a sign of life from it
  /// (registration, a name change or a presence update): a device that crashed never says
  /// goodbye. Clients renew their presence well within this.
  double presenceSeconds = 600;
  /// A friend who polled a player within this long counts as having the player on its list:
  /// only such a friend, polled back by the player, learns the player's private room.
  double mutualPollSeconds = 60;
};

/// The settings with the keys of a JSON object applied; nullopt with `error` on a bad value.
std::optional<BackendSettings> ParseBackendSettings(std::string_view json, std::string& error);

}  // namespace scramble::backend
