// A fall off any map of the pool ends quickly: the death height lies just below the map's
// lowest solid piece, so a player who walks off a race is back at its respawn point, and one
// who falls off a one-life map is out, within two seconds of leaving the map.

#include "avatar/PlayerDeathHandler.h"
#include "content/GameContent.h"
#include "content/MapKit.h"
#include "maps/MapRound.h"
#include "platform/physics.h"

#include <gtest/gtest.h>

namespace scramble::testing {
namespace {

constexpr int kPoolMaps = 14;

class FallOffTheMap : public ::testing::TestWithParam<int> {};

TEST_P(FallOffTheMap, EndsInARespawnOrAnEliminationWithinTwoSeconds) {
  const auto map = static_cast<std::uint8_t>(GetParam());
  RoundSim sim(Peers(1).Modes({map, map, map, map, map}));
  ASSERT_NO_FATAL_FAILURE(StartAndSpawn(sim));
  EnableControls(sim, 0);
  sim.RunFor(0.5);

  bool oneLife = false;
  Vector3 respawn;
  float killHeight = 0;
  sim.In(0, [&] {
    const auto* rules = AvatarSim::Rules();
    oneLife = rules->isOnlyOneLife;
    killHeight = rules->minYForPlayerDeath;
    Object* avatar = AvatarSim::LocalAvatar();
    respawn = avatar->GetComponent<PlayerDeathHandler>()->nextSpawnPos;
    // Beside the map at the height of the spawn point, with nothing underneath.
    const Vector3 beside = respawn + Vector3(200, 0, 0);
    ASSERT_FALSE(Physics::Raycast(beside, vec3::down, kInfinity, QueryTriggers::Ignore));
    avatar->SetPosition(beside);
  });
  ASSERT_FALSE(::testing::Test::HasFatalFailure());
  EXPECT_GT(respawn.y, killHeight + content::kKillDepth);

  const bool handled = sim.RunUntil(
      [&] {
        return sim.In(0, [&] {
          Object* avatar = AvatarSim::LocalAvatar();
          if (oneLife) return avatar == nullptr && AvatarSim::ElimOf(Room::LocalPlayer());
          return avatar && Distance(avatar->position(), respawn) < 0.5f;
        });
      },
      2.0);
  EXPECT_TRUE(handled) << (oneLife ? "not out" : "not respawned") << " 2 s after falling off map " << GetParam()
                       << " (death height " << killHeight << ")";
}

INSTANTIATE_TEST_SUITE_P(Pool, FallOffTheMap, ::testing::Range(0, kPoolMaps));

}  // namespace
}  // namespace scramble::testing
