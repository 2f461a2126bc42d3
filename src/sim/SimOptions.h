#pragma once
/// The settings of a simulated match, as `scramble sim` takes them.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace scramble::sim {

/// A peer that leaves the room, or loses its connection, at a moment of the match.
struct Fault {
  enum class Kind { Leave, Disconnect };
  Kind kind = Kind::Leave;
  int peer = 0;         ///< 0-based peer index
  double seconds = 0;   ///< simulated seconds from the start of the run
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
  double timeLimit = 900;      ///< simulated seconds after which the run is called stalled
  int logPeer = -1;            ///< print this peer's developer log to standard error
};

/// Parses "PEER@SECONDS" ("3@42.5"). The peer must be in [0, players).
std::optional<Fault> ParseFault(std::string_view text, Fault::Kind kind, int players, std::string& error);

/// Checks ranges; an empty string when the options are sound, else what is wrong.
std::string Validate(const SimOptions& options);

}  // namespace scramble::sim
