#pragma once
/// A feature's own part of the match report: what it reads off each peer while the match runs,
/// what it adds to the records and the JSON, the agreement it expects between the peers of a
/// room, and the rules it referees.
///
/// A feature writes one class in its own file (sim/<Feature>Section.cpp) and adds one line to
/// `MakeReportSections` (sim/ReportSections.cpp). One instance serves every peer of a match:
/// keep what is per peer in the peer's records (`PeerView::sections`,
/// `RoundOutcome::sections`), not in the section, so peers stay independent of each other.
/// The hooks run with the peer's world current and only read the game, never change it.
/// Record keys that begin with "_" are a section's working state: kept for its comparisons
/// and checks, left out of the JSON.

#include "sim/MatchReport.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace scramble::sim {

class GameSim;

class ReportSection {
 public:
  virtual ~ReportSection() = default;

  /// Every frame on every peer, after the match observer read it.
  virtual void ObserveFrame(PeerView& /*view*/) {}
  /// As the peer records the end of a round (the results scene holds the round's records).
  virtual void ObserveRound(PeerView& /*view*/, RoundOutcome& /*round*/) {}
  /// When the round's outcome changed on the peer later in the results scene (a player left
  /// before the reveal put it out): what the section derived from the outcome, again.
  virtual void ReviseRound(PeerView& /*view*/, RoundOutcome& /*round*/) {}

  /// The first difference, in what this section recorded, between two peers of one room, for a
  /// human; nothing when they agree. Runs after the common comparison found none.
  virtual std::optional<std::string> Compare(const PeerView& /*a*/, const PeerView& /*b*/) const {
    return std::nullopt;
  }
  /// After the match: fills `room.sections` (totals, ...) from the room's peers.
  virtual void Summarise(RoomReport& /*room*/, const std::vector<const PeerView*>& /*peers*/) const {}
  /// After the match, with every world still there: fills `report.sections` from outside the
  /// peers (a backend, the server).
  virtual void Finish(GameSim& /*sim*/, MatchReport& /*report*/) const {}
  /// The first broken rule of a room's match, for a human; nothing when every rule holds.
  virtual std::optional<std::string> Check(const RoomReport& /*room*/,
                                           const std::vector<const PeerView*>& /*peers*/) const {
    return std::nullopt;
  }
  /// Lines the terminal report prints after a room's table (each ending in a newline).
  virtual std::string Format(const RoomReport& /*room*/) const { return {}; }
  /// Lines the terminal report prints at its end.
  virtual std::string FormatMatch(const MatchReport& /*report*/) const { return {}; }
};

using ReportSections = std::vector<std::unique_ptr<ReportSection>>;

/// The sections of every match, one line per feature.
ReportSections MakeReportSections();

/// The sections' lines for the terminal: each room's (in room order), then the match's.
std::string FormatSections(const MatchReport& report, const ReportSections& sections);

}  // namespace scramble::sim
