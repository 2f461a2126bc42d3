#pragma once
/// The settings of a simulated match, as `scramble sim` takes them.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace scramble::sim {

/// A peer that leaves the room, or loses its connection, at a moment of the match; or whose
/// link drops then while its device has no network for `duration` seconds (it goes on playing
/// and connects again as soon as it can).
struct Fault {
  enum class Kind { Leave, Disconnect, Drop };
  Kind kind = Kind::Leave;
  int peer = 0;         ///< 0-based peer index
  double seconds = 0;   ///< simulated seconds from the start of the run
  double duration = 0;  ///< Drop: seconds without network
};

struct SimOptions {
  int players = 30;            ///< 1..30
  std::uint64_t seed = 1;
  double latencyMs = 30;       ///< one-way latency of the simulated network
  double jitterMs = 5;
  double loss = 0;             ///< 0..1, unreliable channel only
  std::vector<Fault> faults;
  std::string jsonPath;        ///< empty: no JSON file
  std::string server;          ///< "HOST:PORT": play through a running server instead
  /// Base address of a running `scramble backend` ("http://127.0.0.1:8080/"); empty: the
  /// embedded one.
  std::string backend;
  double timeLimit = 900;      ///< simulated seconds after which the run is called stalled
  int logPeer = -1;            ///< print this peer's developer log to standard error
  /// Threads stepping the peers' worlds (the in-process network only); 0: the cores the
  /// process may run on, at most 8. The report is the same for any number.
  int threads = 0;
  /// Nicknames of peers 0, 1, ...; the others are named after the bot list. Repeats are legal.
  std::vector<std::string> nicknames;
  /// Peers 0 to friends - 1 are a party of friends: they add each other, peer 0 makes a private
  /// room and starts it once they are all in, the others join it from the friends screen; 0 (or
  /// 1): no party, everybody plays random matches.
  int friends = 0;
  /// This peer plays its rounds as the scripted beginner (-1: none), to see how a new player
  /// fares against the bots.
  int beginner = -1;
  /// How well the bots play: "easy", "normal" (as they always have) or "hard".
  std::string botSkill = "normal";
  /// Map indices of rounds 1 to 5 (see ResolveMaps); empty: every room draws its own.
  std::vector<std::uint8_t> maps;
};

/// The nickname of peer `peer`: `options.nicknames` first, then "AdaBot", "BoBot", ...
std::string NicknameOf(const SimOptions& options, int peer);

/// Map indices for five map names or indices ("Rush Road", "3", ...), checked as a room's
/// maps are: five different maps that exist, the last not a "Survival" map.
std::optional<std::vector<std::uint8_t>> ResolveMaps(const std::vector<std::string>& names, std::string& error);

/// Splits "a,b,c" at commas (no trimming; empty parts stay).
std::vector<std::string> SplitList(std::string_view text);

/// Parses "PEER@SECONDS" ("3@42.5"), or for a drop "PEER@SECONDS+DURATION" ("5@60+3"). The
/// peer must be in [0, players).
std::optional<Fault> ParseFault(std::string_view text, Fault::Kind kind, int players, std::string& error);

/// Checks ranges; an empty string when the options are sound, else what is wrong.
std::string Validate(const SimOptions& options);

}  // namespace scramble::sim
