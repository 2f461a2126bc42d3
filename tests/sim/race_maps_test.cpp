// Every race map of the pool can be finished by most bots within its round time: a map that
// bots cannot cross ends matches with no winner after round 1.

#include "content/GameContent.h"
#include "match/GameModeHandler.h"
#include "match/RoundMap.h"
#include "sim/MatchRunner.h"

#include <gtest/gtest.h>

namespace scramble::sim {
namespace {

struct PoolMap {
  std::uint8_t index;
  std::string name;
  bool race;
};

std::vector<PoolMap> MapPool() {
  WorldSettings settings;
  settings.content = content::MakeGameContent();
  World world(std::move(settings));
  World::Scope scope(world);
  std::vector<PoolMap> pool;
  for (int i = 0;; ++i) {
    Template map = Resources::Load(MapTemplatePath(i));
    if (!map) break;
    const GameModeHandler* rules = map.Peek<GameModeHandler>();
    pool.push_back(PoolMap{static_cast<std::uint8_t>(i), rules ? rules->MapName : "?",
                           rules && rules->MapType != "Survival"});
  }
  return pool;
}

/// `first` in round 1, then any three others, and another race map last.
std::vector<std::uint8_t> MatchStartingWith(const std::vector<PoolMap>& pool, const PoolMap& first) {
  std::vector<std::uint8_t> maps{first.index};
  std::optional<std::uint8_t> last;
  for (const PoolMap& m : pool) {
    if (m.index != first.index && m.race && !last) last = m.index;
  }
  for (const PoolMap& m : pool) {
    if (maps.size() < 4 && m.index != first.index && m.index != last) maps.push_back(m.index);
  }
  if (last) maps.push_back(*last);
  return maps;
}

TEST(RaceMaps, MostBotsFinishEveryRaceMapWithinItsRoundTime) {
  const std::vector<PoolMap> pool = MapPool();
  ASSERT_GE(pool.size(), 5u);
  constexpr int kSeeds = 10;
  for (const PoolMap& map : pool) {
    if (!map.race) continue;
    int finished = 0;
    for (int seed = 1; seed <= kSeeds; ++seed) {
      SimOptions o;
      o.players = 1;  // alone, so that places never cut the count short
      o.seed = static_cast<std::uint64_t>(seed);
      o.maps = MatchStartingWith(pool, map);
      ASSERT_EQ(o.maps.size(), 5u) << map.name;
      MatchOutcome out = RunLocalMatch(o, {});
      ASSERT_FALSE(out.stalled) << map.name << ": " << out.stalled.value_or("");
      ASSERT_EQ(out.report.rooms.size(), 1u);
      const std::vector<RoundOutcome>& rounds = out.report.rooms.front().rounds;
      ASSERT_FALSE(rounds.empty()) << map.name;
      EXPECT_EQ(rounds.front().map, map.name);
      if (!rounds.front().qualified.empty()) ++finished;
    }
    // Most bots: a strict majority. A map that bots cannot cross (one in seven, as Island Hop
    // once was) fails by far; a higher bar only made the test flip with every new random draw.
    EXPECT_GT(finished, kSeeds / 2) << map.name << ": " << finished << " of " << kSeeds << " bots finished";
  }
}

}  // namespace
}  // namespace scramble::sim
