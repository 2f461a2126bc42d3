// Every round map as the rounds and the bots rely on it: its rules and picture, 30 spawn points
// standing on the map above its death height, a finish line and checkpoints on races, and a bot
// path that runs over solid ground.

#include "content/GameContent.h"
#include "match/BotPath.h"
#include "match/GameModeHandler.h"
#include "platform/physics.h"
#include "platform/prefs.h"

#include <gtest/gtest.h>

namespace scramble {
namespace {

class MapTemplatesTest : public ::testing::TestWithParam<int> {
 protected:
  MapTemplatesTest() : world(Settings()), scope(world) {}
  static WorldSettings Settings() {
    WorldSettings s;
    s.content = content::MakeGameContent();
    return s;
  }
  /// Whether solid map ground lies within `depth` below `point`.
  static bool GroundBelow(const Vector3& point, float depth) {
    RaycastHit hit;
    return Physics::Raycast(point + Vector3(0, 0.5f, 0), vec3::down, hit, depth + 0.5f,
                            QueryTriggers::Ignore);
  }

  World world;
  World::Scope scope;
};

TEST_P(MapTemplatesTest, IsAPlayableRoundForThirtyPlayersAndTheBots) {
  const std::string path = "GameModes/GameMode" + std::to_string(GetParam());
  Object* map = Instantiate(Resources::Load(path));
  ASSERT_NE(map, nullptr) << path;
  const auto* rules = map->GetComponent<GameModeHandler>();
  ASSERT_NE(rules, nullptr) << path;
  EXPECT_FALSE(rules->MapName.empty());
  EXPECT_FALSE(rules->MapDesc.empty());
  EXPECT_FALSE(rules->MapImage.name.empty());
  EXPECT_GT(rules->timeToCompleteLevel, 10);
  EXPECT_EQ(rules->MapType == "Survival", rules->survivalMode) << path;

  ASSERT_EQ(rules->spawnPoints.size(), 30u) << path;
  for (const Ref<Object>& point : rules->spawnPoints) {
    ASSERT_TRUE(point);
    EXPECT_GT(point->position().y, rules->minYForPlayerDeath);
    EXPECT_TRUE(GroundBelow(point->position(), 2)) << path << " spawn " << point->name();
  }

  const auto* bots = map->GetComponent<BotPath>();
  ASSERT_NE(bots, nullptr) << path;
  EXPECT_EQ(bots->survival, rules->survivalMode);
  if (rules->survivalMode) {
    EXPECT_TRUE(rules->isOnlyOneLife);
    EXPECT_TRUE(GroundBelow(bots->WorldSafeCentre(), 1)) << path;
  } else {
    ASSERT_GE(bots->waypoints.size(), 3u);
    for (std::size_t i = 0; i < bots->waypoints.size(); ++i) {
      EXPECT_TRUE(GroundBelow(bots->WorldPoint(i), 1)) << path << " waypoint " << i;
    }
    EXPECT_NE(map->FindChild("FinishLine"), nullptr) << path;
    EXPECT_NE(map->FindChild("Checkpoint1"), nullptr) << path;
  }
}

TEST_P(MapTemplatesTest, EveryCrowdSizeItSizesItselfForGetsSpawnPointsOnTheMap) {
  // Maps size and pace themselves by the round's expected crowd: the last one or two players of a
  // match, a round of a few, and a full room.
  const std::string path = "GameModes/GameMode" + std::to_string(GetParam());
  for (const auto& [players, round] : {std::pair{8, 3}, std::pair{8, 2}, std::pair{16, 1}, std::pair{30, 0}}) {
    PlayerPrefs::SetInt("NumOfPlayers", players);
    PlayerPrefs::SetInt("GameModeOrder", round);
    Object* map = Instantiate(Resources::Load(path));
    ASSERT_NE(map, nullptr) << path;
    const auto* rules = map->GetComponent<GameModeHandler>();
    for (const Ref<Object>& point : rules->spawnPoints) {
      EXPECT_TRUE(GroundBelow(point->position(), 2)) << path << " with " << players << " in round " << round + 1;
    }
    Destroy(map);
    world.Step(0.02f);
  }
}

INSTANTIATE_TEST_SUITE_P(Maps, MapTemplatesTest, ::testing::Range(0, 14));

}  // namespace
}  // namespace scramble
