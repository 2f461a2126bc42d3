/*
 * Plays one match per seed on a pool of threads and turns the outcomes into a report, then into
 * text, JSON or HTML. Each worker fills a partial report through AddMatch and stores it in the
 * slot of its seed, and RunBalance joins the slots in seed order once all threads have ended.
 * SummariseMaps then derives the per-map figures from the joined rounds, so it has to run after
 * the last round is added. The three output functions only read the finished report, and the HTML
 * page embeds the text table.
 */
#include "sim/Balance.h"

#include "obstacles/ObstacleContact.h"

#include <algorithm>
#include <atomic>
#include <charconv>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <thread>

namespace scramble::sim {

namespace {

// The most seeds one list may name, with repeated seeds counted each time.
constexpr std::size_t kMostSeeds = 1'000'000;

// Accepts digits only and the whole text: an empty string, a sign, a trailing character or a value
// beyond 64 bits gives nothing.
std::optional<std::uint64_t> Number(std::string_view text) {
  std::uint64_t value = 0;
  const char* end = text.data() + text.size();
  const auto [ptr, ec] = std::from_chars(text.data(), end, value);
  if (text.empty() || ec != std::errc{} || ptr != end) return std::nullopt;
  return value;
}

// Takes a copy, so sorting leaves the caller's list in round order. An even count averages the
// middle two: 0.2, 0.4, 0.6 and 0.8 give 0.5.
double Median(std::vector<double> values) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  const std::size_t n = values.size();
  return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

std::string Percent(double share) {
  char text[16];
  std::snprintf(text, sizeof text, "%.0f%%", share * 100);
  return text;
}

// --- the page ------------------------------------------------------------------------------

std::string Escape(std::string_view text) {
  // Works character by character on the input, so the ampersands of the entities it writes are not
  // escaped again. Single quotes pass through, so attribute values built from the result need
  // double quotes.
  std::string out;
  for (char c : text) {
    switch (c) {
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '&': out += "&amp;"; break;
      case '"': out += "&quot;"; break;
      default: out += c;
    }
  }
  return out;
}

/// A bar chart of `counts` with a label under each bar, titled.
std::string Histogram(const std::string& title, const std::vector<int>& counts, const std::vector<std::string>& labels,
                      const char* color) {
  constexpr int kWidth = 420, kHeight = 160, kLeft = 30, kBottom = 34, kTop = 22;
  // At least 1, because the bar heights are divided by it and all counts may be 0.
  const int most = std::max(1, counts.empty() ? 1 : *std::max_element(counts.begin(), counts.end()));
  // The plot is 382 wide after the margins, so ten bars get 38.2 each.
  const double bar = counts.empty() ? 0 : static_cast<double>(kWidth - kLeft - 8) / static_cast<double>(counts.size());
  std::string svg = "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" + std::to_string(kWidth) + "\" height=\"" +
                    std::to_string(kHeight) + "\" font-family=\"sans-serif\" font-size=\"10\">";
  svg += "<text x=\"" + std::to_string(kLeft) + "\" y=\"14\" font-size=\"12\">" + Escape(title) + "</text>";
  const int plot = kHeight - kBottom - kTop;
  svg += "<text x=\"2\" y=\"" + std::to_string(kTop + 8) + "\">" + std::to_string(most) + "</text>";
  svg += "<line x1=\"" + std::to_string(kLeft) + "\" y1=\"" + std::to_string(kHeight - kBottom) + "\" x2=\"" +
         std::to_string(kWidth - 4) + "\" y2=\"" + std::to_string(kHeight - kBottom) + "\" stroke=\"#888\"/>";
  for (std::size_t i = 0; i < counts.size(); ++i) {
    // The tallest bar fills the plot height of 104; a count of 3 where the most is 4 gets 78.
    // SVG's y grows downwards, so the bar's top is the base line minus this height.
    const double h = static_cast<double>(plot) * counts[i] / most;
    char rect[256];
    std::snprintf(rect, sizeof rect,
                  "<rect x=\"%.1f\" y=\"%.1f\" width=\"%.1f\" height=\"%.1f\" fill=\"%s\"><title>%d</title></rect>",
                  kLeft + bar * static_cast<double>(i) + 1, kHeight - kBottom - h, std::max(1.0, bar - 2), h, color,
                  counts[i]);
    svg += rect;
    // Above 12 bars only every second label is drawn, so that they do not run into each other.
    if (i < labels.size() && (counts.size() <= 12 || i % 2 == 0)) {
      std::snprintf(rect, sizeof rect, "<text x=\"%.1f\" y=\"%d\" text-anchor=\"middle\">%s</text>",
                    kLeft + bar * (static_cast<double>(i) + 0.5), kHeight - kBottom + 12, Escape(labels[i]).c_str());
      svg += rect;
    }
  }
  return svg + "</svg>";
}

/// Counts of `values` in `bins` equal bins over [0, top].
std::vector<int> Bin(const std::vector<double>& values, int bins, double top) {
  std::vector<int> counts(static_cast<std::size_t>(bins), 0);
  for (double v : values) {
    int at = static_cast<int>(std::floor(v / top * bins));
    // The clamp puts a value equal to top into the last bin: 60 of 60 in 12 bins computes 12, one
    // past the end, and counts in bin 11. A time of 37 computes 7.4 and lands in bin 7.
    ++counts[static_cast<std::size_t>(std::clamp(at, 0, bins - 1))];
  }
  return counts;
}

}  // namespace

double MapBalance::MedianSurvivorShare() const { return Median(survivorShares); }

int MapBalance::RoundsInBand() const {
  // Both ends belong to the band, so exactly a quarter or three quarters of the players left
  // counts.
  return static_cast<int>(std::count_if(survivorShares.begin(), survivorShares.end(),
                                        [](double s) { return s >= 0.25 && s <= 0.75; }));
}

// Keeps the order given and repeated seeds, so "3,3" plays seed 3 twice. The first bad part ends
// the parse with an error that quotes it, and no partial list is returned.
std::optional<std::vector<std::uint64_t>> ParseSeeds(std::string_view text, std::string& error) {
  std::vector<std::uint64_t> seeds;
  for (const std::string& part : SplitList(text)) {
    const std::size_t dash = part.find('-');
    const auto from = Number(std::string_view(part).substr(0, dash));
    // A part without a dash is a range of one seed. Only the first dash splits, so "1-2-3" fails
    // on "2-3", and "-5" fails on its empty start.
    const auto to = dash == std::string::npos ? from : Number(std::string_view(part).substr(dash + 1));
    if (!from || !to) {
      error = "--seeds: \"" + part + "\" is not a seed or a range of seeds (\"1-200\")";
      return std::nullopt;
    }
    // Must come before the size test, since the unsigned difference of a backwards range would
    // wrap to a huge number.
    if (*to < *from) {
      error = "--seeds: the range \"" + part + "\" runs backwards";
      return std::nullopt;
    }
    // The difference is one less than the number of seeds, hence >=: "1-1000000" differs by 999999
    // and still fits an empty list. Testing the difference alone first keeps the sum from
    // overflowing on huge ranges.
    if (*to - *from >= kMostSeeds || seeds.size() + (*to - *from) >= kMostSeeds) {
      error = "--seeds: more than " + std::to_string(kMostSeeds) + " seeds";
      return std::nullopt;
    }
    // Leaves after pushing the last seed instead of testing s <= *to, which would hold forever for
    // a range that ends at the largest 64-bit value.
    for (std::uint64_t s = *from;; ++s) {
      seeds.push_back(s);
      if (s == *to) break;
    }
  }
  if (seeds.empty()) {
    error = "--seeds: no seeds";
    return std::nullopt;
  }
  return seeds;
}

// One match can add up to three failure lines, and its rooms and rounds are counted even then.
// Rounds are appended as they come, so the order of the calls becomes the order in the report.
void AddMatch(BalanceReport& report, std::uint64_t seed, const MatchOutcome& outcome) {
  ++report.matches;
  const std::string at = "seed " + std::to_string(seed) + ": ";
  if (outcome.stalled) report.failures.push_back(at + *outcome.stalled);
  if (outcome.disagreement) report.failures.push_back(at + "peers disagree: " + *outcome.disagreement);
  if (outcome.broken) report.failures.push_back(at + "broken rule: " + *outcome.broken);
  for (const RoomReport& room : outcome.report.rooms) {
    ++report.rooms;
    // A room that has not ended is not counted as lacking a winner.
    const bool noWinner = room.ended && !room.winner;
    if (noWinner) ++report.noWinner;
    for (std::size_t r = 0; r < room.rounds.size(); ++r) {
      const RoundOutcome& round = room.rounds[r];
      BalanceRound b;
      b.seed = seed;
      b.round = static_cast<int>(r) + 1;
      b.map = round.map;
      b.survival = round.survival();
      b.players = static_cast<int>(round.players.size());
      b.qualified = static_cast<int>(round.qualified.size());
      b.places = round.places;
      b.seconds = round.seconds;
      b.finishSeconds = round.finishSeconds;
      for (obstacles::PushKind kind : obstacles::kPushKinds) {
        const std::string name = obstacles::PushKindName(kind);
        // A kind missing from the round's sections counts as 0, so each round has an entry for
        // every kind.
        b.pushes[name] = round.sections.value("hits_" + name, 0);
      }
      // Only the room's last round carries the mark, so a match without a winner is charged to the
      // one map it ended on.
      b.endedWithoutWinner = noWinner && r + 1 == room.rounds.size();
      report.rounds.push_back(std::move(b));
    }
  }
}

// Rebuilds the list from nothing, so a repeated call does not count rounds twice. The std::map
// groups rounds by name and also gives the list its order by map name.
void SummariseMaps(BalanceReport& report) {
  std::map<std::string, MapBalance> maps;
  for (const BalanceRound& r : report.rounds) {
    MapBalance& m = maps[r.map];
    m.map = r.map;
    m.survival = r.survival;
    ++m.rounds;
    m.eliminated.push_back(r.players - r.qualified);
    if (r.survival) {
      // Eight qualified of 20 players give 0.4. A round without players adds no share, as it would
      // divide by zero, but it still counts among the rounds and as emptied.
      if (r.players > 0) m.survivorShares.push_back(static_cast<double>(r.qualified) / r.players);
      if (r.qualified == 0) ++m.emptied;
    } else {
      if (r.qualified == 0) ++m.withoutFinisher;
      m.finishSeconds.insert(m.finishSeconds.end(), r.finishSeconds.begin(), r.finishSeconds.end());
    }
    if (r.endedWithoutWinner) ++m.endedWithoutWinner;
    for (const auto& [kind, n] : r.pushes) m.pushes[kind] += n;
  }
  report.maps.clear();
  for (auto& [name, m] : maps) report.maps.push_back(std::move(m));
}

BalanceReport RunBalance(const BalanceOptions& options, const std::function<void(int, int, int)>& progress) {
  const std::size_t total = options.seeds.size();
  // One slot per seed, in the order of options.seeds: whichever thread finishes first, the join
  // below reads them in the same order.
  std::vector<std::optional<BalanceReport>> parts(total);
  std::atomic<std::size_t> next{0};
  std::mutex mutex;
  std::condition_variable changed;
  int done = 0, failed = 0;

  auto work = [&] {
    // Each fetch_add hands out an index once, so no two workers play the same slot; a worker stops
    // when its index reaches the total.
    for (std::size_t i; (i = next.fetch_add(1)) < total;) {
      SimOptions match = options.match;
      match.seed = options.seeds[i];
      match.threads = 1;  // the matches share the cores, each on one
      // All workers copy the same options, so a path left here would be shared by every match.
      match.jsonPath.clear();
      BalanceReport part;
      AddMatch(part, match.seed, RunLocalMatch(match, {}));
      // The match itself ran outside the lock; only storing the part and the counts is serialised.
      // The failed count rises by one per match, however many failures it had.
      std::lock_guard lock(mutex);
      failed += part.failures.empty() ? 0 : 1;
      parts[i] = std::move(part);
      ++done;
      changed.notify_all();
    }
  };
  // No more threads than matches: 16 threads for 5 seeds become 5. The inner max keeps the upper
  // bound at 1 for an empty seed list, as std::clamp needs.
  const int threads = std::clamp(options.threads, 1, static_cast<int>(std::max<std::size_t>(total, 1)));
  std::vector<std::thread> workers;
  for (int t = 0; t < threads; ++t) workers.emplace_back(work);
  {
    std::unique_lock lock(mutex);
    // Starts below any count, so the first pass does not wait and reports the progress so far,
    // usually 0. With no seeds, that one pass also ends the loop.
    int reported = -1;
    while (reported < static_cast<int>(total)) {
      // Comparing counts rather than relying on the signal means a match that finishes during the
      // progress call is not missed. Several such matches are reported together in one call.
      changed.wait(lock, [&] { return done != reported; });
      reported = done;
      if (progress) {
        const int d = done, f = failed;
        // Workers can store their results while the callback runs; the two counts were copied
        // under the lock so that they belong together.
        lock.unlock();
        progress(d, static_cast<int>(total), f);
        lock.lock();
      }
    }
  }
  for (std::thread& w : workers) w.join();

  BalanceReport report;
  report.options = options;
  // The loop above ended only when every match was done, so each slot holds a part here.
  for (std::optional<BalanceReport>& part : parts) {
    report.matches += part->matches;
    report.rooms += part->rooms;
    report.noWinner += part->noWinner;
    report.failures.insert(report.failures.end(), part->failures.begin(), part->failures.end());
    for (BalanceRound& r : part->rounds) report.rounds.push_back(std::move(r));
  }
  SummariseMaps(report);
  return report;
}

std::string FormatBalance(const BalanceReport& report) {
  std::string out;
  char line[512];
  const SimOptions& o = report.options.match;
  std::snprintf(line, sizeof line,
                "Balance of %d matches of %d players (latency %.0f ms, jitter %.0f ms, loss %.3f): %d rooms, %d "
                "without a winner (%s)\n\n",
                report.matches, o.players, o.latencyMs, o.jitterMs, o.loss, report.rooms, report.noWinner,
                Percent(report.rooms ? static_cast<double>(report.noWinner) / report.rooms : 0).c_str());
  out += line;
  std::snprintf(line, sizeof line, "%-20s %-8s %6s %8s %8s %7s %9s %9s %9s  %s\n", "map", "type", "rounds", "median",
                "in band", "emptied", "no finish", "no winner", "finish s", "pushes (obstacle/fruit/door)");
  out += line;
  for (const MapBalance& m : report.maps) {
    // A dash marks a column that does not apply to the map's type, which keeps it apart from a
    // real 0.
    const std::string median = m.survival ? Percent(m.MedianSurvivorShare()) : "-";
    const std::string band = m.survival ? std::to_string(m.RoundsInBand()) + "/" + std::to_string(m.rounds) : "-";
    char finish[32] = "-";
    // A race that nobody finished keeps the dash, since a median of 0.0 would read as a time.
    if (!m.survival && !m.finishSeconds.empty()) std::snprintf(finish, sizeof finish, "%.1f", Median(m.finishSeconds));
    // Looks kinds up with find, since operator[] would insert and cannot be used on the const
    // report.
    auto pushes = [&](const char* kind) {
      auto it = m.pushes.find(kind);
      return it == m.pushes.end() ? 0 : it->second;
    };
    std::snprintf(line, sizeof line, "%-20s %-8s %6d %8s %8s %7s %9s %9d %9s  %d/%d/%d\n", m.map.c_str(),
                  m.survival ? "Survival" : "Race", m.rounds, median.c_str(), band.c_str(),
                  m.survival ? std::to_string(m.emptied).c_str() : "-",
                  m.survival ? "-" : std::to_string(m.withoutFinisher).c_str(), m.endedWithoutWinner, finish,
                  pushes("obstacle"), pushes("fruit"), pushes("door"));
    out += line;
  }
  out += "\n(median: survivors' median share of a survival round's players; in band: rounds that left 25-75 %;"
         " finish s: median finish time)\n";
  if (report.failures.empty()) {
    out += "Referee: every match passed\n";
  } else {
    out += "Referee: " + std::to_string(report.failures.size()) + " findings\n";
    for (const std::string& f : report.failures) out += "  " + f + "\n";
  }
  return out;
}

nlohmann::json BalanceJson(const BalanceReport& report) {
  const SimOptions& o = report.options.match;
  nlohmann::json maps = nlohmann::json::array();
  for (const MapBalance& m : report.maps) {
    nlohmann::json j = {{"map", m.map},
                        {"type", m.survival ? "Survival" : "Race"},
                        {"rounds", m.rounds},
                        {"eliminated", m.eliminated},
                        {"ended_without_winner", m.endedWithoutWinner},
                        {"pushes", m.pushes}};
    // The keys depend on the type, so a reader has to check "type" before asking for shares or
    // finish times.
    if (m.survival) {
      j["survivor_shares"] = m.survivorShares;
      j["median_survivor_share"] = m.MedianSurvivorShare();
      j["rounds_in_band"] = m.RoundsInBand();
      j["emptied"] = m.emptied;
    } else {
      j["finish_seconds"] = m.finishSeconds;
      j["without_finisher"] = m.withoutFinisher;
    }
    maps.push_back(std::move(j));
  }
  nlohmann::json rounds = nlohmann::json::array();
  // The rounds leave out their finish times, which appear only pooled under their map.
  for (const BalanceRound& r : report.rounds) {
    rounds.push_back({{"seed", r.seed},
                      {"round", r.round},
                      {"map", r.map},
                      {"players", r.players},
                      {"qualified", r.qualified},
                      {"places", r.places},
                      {"seconds", r.seconds},
                      {"pushes", r.pushes},
                      {"ended_without_winner", r.endedWithoutWinner}});
  }
  return {{"players", o.players},
          {"seeds", report.options.seeds},
          {"latency_ms", o.latencyMs},
          {"jitter_ms", o.jitterMs},
          {"loss", o.loss},
          {"matches", report.matches},
          {"rooms", report.rooms},
          {"no_winner", report.noWinner},
          {"failures", report.failures},
          {"maps", maps},
          {"rounds", rounds}};
}

std::string BalanceHtml(const BalanceReport& report) {
  std::string page =
      "<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"><title>Scramble balance</title><style>"
      "body{font-family:sans-serif;margin:2em}pre{background:#f4f4f4;padding:1em}"
      "section{margin-bottom:2em}svg{margin-right:1em;border:1px solid #ddd}</style></head><body>\n"
      "<h1>Scramble balance</h1>\n<pre>" +
      Escape(FormatBalance(report)) + "</pre>\n";
  for (const MapBalance& m : report.maps) {
    page += "<section><h2>" + Escape(m.map) + " (" + (m.survival ? "Survival" : "Race") + ", " +
            std::to_string(m.rounds) + " rounds)</h2>\n";
    if (m.survival) {
      std::vector<std::string> labels;
      for (int b = 0; b < 10; ++b) labels.push_back(std::to_string(b * 10) + "%");
      page += Histogram("survivors' share of the round's players", Bin(m.survivorShares, 10, 1.0 + 1e-9), labels,
                        "#4a90d9");
    } else {
      // Rounds the slowest finish up to a multiple of ten, so 73.2 gives an axis to 80; without
      // finishers the axis runs to 60.
      const double top = m.finishSeconds.empty() ? 60 : std::ceil(*std::max_element(m.finishSeconds.begin(), m.finishSeconds.end()) / 10) * 10;
      std::vector<std::string> labels;
      // Each label is the lower edge of its bin cut to whole seconds: with 80 the second is 6.67,
      // shown as "6s".
      for (int b = 0; b < 12; ++b) labels.push_back(std::to_string(static_cast<int>(top * b / 12)) + "s");
      // The lower bound of 1 keeps Bin from dividing by zero if every finish time is 0.
      page += Histogram("finish times", Bin(m.finishSeconds, 12, std::max(top, 1.0)), labels, "#5cb85c");
    }
    const int most = m.eliminated.empty() ? 0 : *std::max_element(m.eliminated.begin(), m.eliminated.end());
    // One bar for each number from 0 to the most: eliminations of 3, 5 and 3 give six bars, with 2
    // at position 3 and 1 at position 5.
    std::vector<int> counts(static_cast<std::size_t>(most) + 1, 0);
    std::vector<std::string> labels;
    for (int e : m.eliminated) ++counts[static_cast<std::size_t>(std::max(e, 0))];
    for (int e = 0; e <= most; ++e) labels.push_back(std::to_string(e));
    page += Histogram("players eliminated per round", counts, labels, "#d9534f");
    page += "</section>\n";
  }
  return page + "</body></html>\n";
}

}  // namespace scramble::sim
