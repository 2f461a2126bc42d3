#include "sim/MatchReport.h"

#include <algorithm>
#include <cstdio>

namespace scramble::sim {

namespace {

std::string Join(const std::vector<std::string>& names) {
  std::string out;
  for (std::size_t i = 0; i < names.size(); ++i) out += (i ? ", " : "") + names[i];
  return out.empty() ? "(nobody)" : out;
}

std::string Describe(const RoundOutcome& r) {
  return r.map + " (" + r.type + ", " + std::to_string(r.places) + " places): qualified [" +
         Join(r.qualified) + "], " + std::to_string(r.eliminated) + " eliminated";
}

bool SameOutcome(const RoundOutcome& a, const RoundOutcome& b) {
  if (a.map != b.map || a.type != b.type || a.places != b.places || a.eliminated != b.eliminated) return false;
  if (a.survival()) {
    auto x = a.qualified, y = b.qualified;
    std::sort(x.begin(), x.end());
    std::sort(y.begin(), y.end());
    return x == y;
  }
  return a.qualified == b.qualified;
}

}  // namespace

std::optional<std::string> FindDisagreement(const std::vector<PeerView>& views) {
  for (std::size_t i = 0; i < views.size(); ++i) {
    for (std::size_t j = i + 1; j < views.size(); ++j) {
      const PeerView& a = views[i];
      const PeerView& b = views[j];
      const std::size_t common = std::min(a.rounds.size(), b.rounds.size());
      for (std::size_t r = 0; r < common; ++r) {
        if (!SameOutcome(a.rounds[r], b.rounds[r])) {
          return "round " + std::to_string(r + 1) + ": peer " + a.peer + " saw " + Describe(a.rounds[r]) +
                 " while peer " + b.peer + " saw " + Describe(b.rounds[r]);
        }
      }
      if (a.sawEnd && b.sawEnd) {
        if (a.rounds.size() != b.rounds.size()) {
          return "peer " + a.peer + " saw " + std::to_string(a.rounds.size()) + " rounds while peer " + b.peer +
                 " saw " + std::to_string(b.rounds.size());
        }
        if (a.winner != b.winner) {
          return "winner: peer " + a.peer + " saw " + a.winner.value_or("no winner") + " while peer " + b.peer +
                 " saw " + b.winner.value_or("no winner");
        }
      }
    }
  }
  return std::nullopt;
}

MatchReport Summarise(const std::vector<PeerView>& views, int players, std::uint64_t seed) {
  MatchReport report;
  report.players = players;
  report.seed = seed;
  const PeerView* best = nullptr;
  for (const PeerView& v : views) {
    // Prefer a peer that saw the end, then the one that saw the most rounds, then the first.
    if (!best || (v.sawEnd && !best->sawEnd) ||
        (v.sawEnd == best->sawEnd && v.rounds.size() > best->rounds.size())) {
      best = &v;
    }
  }
  if (best) {
    report.rounds = best->rounds;
    report.winner = best->winner;
  }
  return report;
}

std::string FormatReport(const MatchReport& report) {
  std::string out;
  char line[512];
  std::snprintf(line, sizeof line, "Match of %d players, seed %llu\n", report.players,
                static_cast<unsigned long long>(report.seed));
  out += line;
  std::snprintf(line, sizeof line, "%-5s %-22s %-9s %6s %10s %8s  %s\n", "round", "map", "type", "places",
                "eliminated", "seconds", "qualified (in order)");
  out += line;
  for (std::size_t i = 0; i < report.rounds.size(); ++i) {
    const RoundOutcome& r = report.rounds[i];
    std::snprintf(line, sizeof line, "%-5zu %-22s %-9s %6d %10d %8.1f  ", i + 1, r.map.c_str(), r.type.c_str(),
                  r.places, r.eliminated, r.seconds);
    out += line;
    out += Join(r.qualified) + "\n";
  }
  out += report.winner ? "Winner: " + *report.winner + "\n" : std::string("no winner\n");
  return out;
}

nlohmann::json ToJson(const MatchReport& report) {
  nlohmann::json rounds = nlohmann::json::array();
  for (const RoundOutcome& r : report.rounds) {
    rounds.push_back({{"map", r.map},
                      {"type", r.type},
                      {"places", r.places},
                      {"qualified", r.qualified},
                      {"eliminated", r.eliminated},
                      {"seconds", r.seconds}});
  }
  nlohmann::json j = {{"players", report.players}, {"seed", report.seed}, {"rounds", rounds}};
  j["winner"] = report.winner ? nlohmann::json(*report.winner) : nlohmann::json(nullptr);
  return j;
}

}  // namespace scramble::sim
