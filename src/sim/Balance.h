#pragma once
/// A balance campaign: many whole matches of bot peers, one per seed, played side by side on
/// several threads, and what the maps made of them: per map, how many players each survival
/// round left and each race let finish, when they finished, how often a round emptied, how
/// often a match ended there without a winner, and the pushes by kind. The same options give
/// the same report for any number of threads: each match is deterministic for its seed and the
/// matches are summed in seed order.

#include "sim/MatchRunner.h"
#include "sim/SimOptions.h"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace scramble::sim {

struct BalanceOptions {
  SimOptions match;                 ///< every match's settings; the seed is replaced per match
  std::vector<std::uint64_t> seeds; ///< one match per seed
  int threads = 1;                  ///< matches played at once
};

/// One round of one room, as the balance counts it.
struct BalanceRound {
  std::uint64_t seed = 0;
  int round = 0;                    ///< 1-based
  std::string map;
  bool survival = false;
  int players = 0;
  int qualified = 0;
  int places = 0;
  double seconds = 0;
  std::vector<double> finishSeconds;
  std::map<std::string, int> pushes;  ///< by kind ("obstacle", "fruit", "door")
  bool endedWithoutWinner = false;    ///< the room's match ended here with no winner
};

/// What one map came to over the campaign.
struct MapBalance {
  std::string map;
  bool survival = false;
  int rounds = 0;
  std::vector<double> survivorShares;  ///< survival: qualified / players of each round
  std::vector<int> eliminated;         ///< players out in each round
  std::vector<double> finishSeconds;   ///< races: every finish of every round
  int emptied = 0;                     ///< survival rounds that left nobody
  int withoutFinisher = 0;             ///< race rounds that nobody finished
  int endedWithoutWinner = 0;          ///< matches that ended on this map with no winner
  std::map<std::string, int> pushes;   ///< by kind, over all its rounds

  /// The median of the survivors' shares (0 without rounds).
  double MedianSurvivorShare() const;
  /// Survival rounds whose share lies within [0.25, 0.75].
  int RoundsInBand() const;
};

struct BalanceReport {
  BalanceOptions options;
  int matches = 0;
  int rooms = 0;
  int noWinner = 0;                       ///< rooms that ended without a winner
  std::vector<std::string> failures;      ///< "seed 12: <referee finding or stall>"
  std::vector<BalanceRound> rounds;       ///< in seed order
  std::vector<MapBalance> maps;           ///< by map name
};

/// "1-200", "3", "1-5,9,20-22": the seeds in the order given; nothing and `error` set when the
/// text is not such a list, a range runs backwards or it names more than a million seeds.
std::optional<std::vector<std::uint64_t>> ParseSeeds(std::string_view text, std::string& error);

/// Adds one match's rounds and outcome to `report` (the matches must come in seed order).
void AddMatch(BalanceReport& report, std::uint64_t seed, const MatchOutcome& outcome);
/// Fills `report.maps` from `report.rounds`.
void SummariseMaps(BalanceReport& report);

/// Plays the campaign. `progress(done, total, failed)` is called from the calling thread after
/// each finished match.
BalanceReport RunBalance(const BalanceOptions& options, const std::function<void(int, int, int)>& progress);

/// The table for the terminal: a line per map, then the totals and failures.
std::string FormatBalance(const BalanceReport& report);
nlohmann::json BalanceJson(const BalanceReport& report);
/// One self-contained HTML page: the table and, per map, SVG histograms of its survivors'
/// shares, eliminated players and finish times.
std::string BalanceHtml(const BalanceReport& report);

}  // namespace scramble::sim
