#pragma once
/// Plays one whole match of bot peers and reports it: the engine of `scramble sim`.

#include "sim/MatchReport.h"
#include "sim/SimOptions.h"

#include <functional>
#include <optional>
#include <string>

namespace scramble::sim {

struct MatchOutcome {
  MatchReport report;
  std::vector<PeerView> views;               ///< every peer's own view
  std::optional<std::string> disagreement;   ///< the first difference between two peers of a room
  std::optional<std::string> broken;         ///< the first rule of a match that a room broke
  std::optional<std::string> stalled;        ///< why the match did not finish in time
  std::vector<std::string> progress;         ///< the progress lines, as printed
};

/// Plays a match on the in-process room service, lockstep and deterministic for the seed.
/// `progress` receives a line per phase as it happens (may be empty).
MatchOutcome RunLocalMatch(const SimOptions& options, const std::function<void(const std::string&)>& progress);
/// Plays the same match through a running room server (`options.server`), on the wall clock.
MatchOutcome RunNetworkMatch(const SimOptions& options, const std::function<void(const std::string&)>& progress);

}  // namespace scramble::sim
