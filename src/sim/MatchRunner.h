#pragma once
/// Plays one whole match of bot peers and reports it: the engine of `scramble sim`.

#include "platform/engine.h"
#include "sim/MatchReport.h"
#include "sim/ReportSection.h"
#include "sim/SimOptions.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace scramble::net {
class ClientConnector;
}

namespace scramble::sim {

struct MatchOutcome {
  MatchReport report;
  std::vector<PeerView> views;               ///< every peer's own view
  std::optional<std::string> disagreement;   ///< the first difference between two peers of a room
  std::optional<std::string> broken;         ///< the first rule of a match that a room broke
  std::optional<std::string> stalled;        ///< why the match did not finish in time
  std::vector<std::string> progress;         ///< the progress lines, as printed
};

class GameSim;
class MatchObserver;
class SimBackend;

/// A match being played, a frame at a time, so that it can be watched as it goes:
/// `RunLocalMatch` is `MatchRun run(options, nullptr, progress); while (!run.over()) run.Step();
/// return run.Finish();`.
class MatchRun {
 public:
  /// The peers, their bots and observers, on the in-process room service (no connector) or
  /// through `connector`.
  MatchRun(const SimOptions& options, std::shared_ptr<net::ClientConnector> connector,
           std::function<void(const std::string&)> progress);
  ~MatchRun();
  MatchRun(const MatchRun&) = delete;
  MatchRun& operator=(const MatchRun&) = delete;

  /// Every peer is back in the lobby (or gone), or the match stalled.
  bool over();
  /// The faults that are due, then one frame of every peer.
  void Step();
  /// The report and the referee's findings; call once, when the match is over.
  MatchOutcome Finish();

  GameSim& sim() { return *sim_; }
  const GameSim& sim() const { return *sim_; }
  const SimOptions& options() const { return options_; }
  /// The phase of the match as the peer that has seen the most of it sees it.
  const std::string& phase() const { return lastPhase_; }
  /// The progress lines so far, as printed.
  const std::vector<std::string>& progress() const { return out_.progress; }
  /// Peer i's observer (what it has seen of the match), or null once its world is gone.
  MatchObserver* observer(int i);
  /// The report's sections (for `FormatSections`).
  const ReportSections& sections() const { return sections_; }
  /// Simulated seconds of one frame.
  float frameTime() const { return frameTime_; }

 private:
  struct Drop {
    int peer;
    double at;
    double duration;
  };
  void Say(const std::string& line);
  void SettleDrops();

  SimOptions options_;
  std::function<void(const std::string&)> progressTo_;
  MatchOutcome out_;
  // The sections outlive the worlds whose observers point at them, and the account and
  // leaderboard service the peers that talk to it.
  ReportSections sections_;
  std::unique_ptr<SimBackend> backend_;
  float frameTime_ = 0;
  std::unique_ptr<GameSim> sim_;
  std::vector<Ref<MatchObserver>> observers_;
  std::vector<Fault> faults_;
  std::size_t nextFault_ = 0;
  std::vector<Drop> drops_;  // dropped links not yet settled: the peer takes its place back or is out
  nlohmann::json dropLines_ = nlohmann::json::array();
  std::string lastPhase_;
  int round_ = 0;
  bool over_ = false;
};

/// Plays a match on the in-process room service, lockstep and deterministic for the seed.
/// `progress` receives a line per phase as it happens (may be empty).
MatchOutcome RunLocalMatch(const SimOptions& options, const std::function<void(const std::string&)>& progress);
/// Plays the same match through a running room server (`options.server`), on the wall clock.
MatchOutcome RunNetworkMatch(const SimOptions& options, const std::function<void(const std::string&)>& progress);

}  // namespace scramble::sim
