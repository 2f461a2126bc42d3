#pragma once
/// The deployment settings as the game sees them: where each online service of this
/// deployment is. One section per service; every value has a default that works against a
/// backend and room server started on this machine with their default ports.
///
/// The settings come from the deployment settings file (a JSON object, one key per section):
///
///   {
///     "roomService": { "appVersion": "1", "regions": { "us": "203.0.113.5:5055" }, "server": {...} },
///     "accounts":    { "baseUrl": "https://api.example.org/" },
///     "leaderboard": { "baseUrl": "https://api.example.org/leaderboard/" },
///     "storeLinks":  { "storePage": "...", "privacyPolicy": "...", "moreGames": "..." },
///     "http":        { "connectTimeoutSeconds": 5, "totalTimeoutSeconds": 15, "caFile": "/etc/ca.pem" }
///   }
///
/// `Deployment::Current()` is the current world's copy; the program that makes the world sets
/// it (`scramble play` from the file, the simulation with its embedded backend's addresses).
/// Base addresses end in "/": the endpoint name is appended to them as it stands.

#include <map>
#include <string>

namespace scramble {

struct Deployment {
  struct RoomService {
    std::string appVersion;                      ///< "" keeps the stored connection settings'
    std::map<std::string, std::string> regions;  ///< region code -> "host:port"
  };
  struct Accounts {
    std::string baseUrl = "http://127.0.0.1:8080/";  ///< the account endpoint's folder
  };
  struct Leaderboard {
    std::string baseUrl = "http://127.0.0.1:8080/leaderboard/";  ///< the leaderboard endpoint's folder
  };
  struct StoreLinks {
    /// The game's page in the store (rating prompts open it).
    std::string storePage = "https://play.google.com/store/apps/details?id=com.scramble.party";
    std::string privacyPolicy;  ///< the privacy policy page
    /// The publisher's other games (the lobby's "more games" control).
    std::string moreGames = "https://play.google.com/store/apps/developer?id=Scramble+Games";
  };

  /// How the game's HTTP requests (accounts, leaderboard) are made.
  struct Http {
    /// A request whose connection is not made in this time fails (a network error).
    double connectTimeoutSeconds = 5;
    /// A request not answered in full in this time, from its start, fails (a network error):
    /// a server that accepts and never answers cannot make requests pile up.
    double totalTimeoutSeconds = 15;
    /// Certificates (PEM) that HTTPS servers are checked against instead of the system's;
    /// "" for the system's own.
    std::string caFile;
  };

  RoomService roomService;
  Accounts accounts;
  Leaderboard leaderboard;
  StoreLinks storeLinks;
  Http http;

  /// The current world's settings (the defaults until the program sets them).
  static const Deployment& Current();
  /// Sets the current world's settings.
  static void Set(Deployment settings);
};

}  // namespace scramble
