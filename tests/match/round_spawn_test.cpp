// Map and avatar creation on every peer: spawn points by join order, spectators, and avatars
// that come before the map.

#include "avatar/SpectateCamera.h"
#include "AvatarProbe.h"
#include "RoundSim.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace scramble::testing {
namespace {

// Starts rounds on three simulated peers and compares what each one ends up holding: avatars, the
// character list of its map, and a spectator camera. Rules() is null until a peer's map exists, so
// it tells whether the map or an avatar came first. Avatars that arrive early wait in
// NetManager()->charactersToRegister and move into Rules()->characters once the map is there.
bool HasMap() { return Rules() != nullptr; }

TEST(RoundSpawning, EveryPlayerGetsOneAvatarAtTheSpawnPointOfItsJoinOrder) {
  RoundSim sim(Peers(3));
  sim.StartRound();
  ASSERT_TRUE(sim.RunUntilAll([](int) { return AvatarOwners().size() == 3; }, 15));
  for (int i = 0; i < 3; ++i) {
    sim.In(i, [&] {
      Object* avatar = LocalAvatar();
      ASSERT_NE(avatar, nullptr) << "peer " << i;
      // The loop index is both the peer and its join order, so peer 1 belongs at spawnPoints[1].
      // The avatar may have moved a little since it was created, hence the 0.5 tolerance, but the
      // respawn position must match exactly.
      const Vector3 spawn = Rules()->spawnPoints.at(i)->position();
      EXPECT_LT(Distance(avatar->position(), spawn), 0.5f) << "peer " << i;
      EXPECT_EQ(avatar->GetComponent<PlayerDeathHandler>()->nextSpawnPos, spawn);
      EXPECT_EQ(Rules()->characters.size(), 3u);
    });
  }
}

TEST(RoundSpawning, AnEliminatedPlayerGetsASpectatorCameraAndNoAvatar) {
  RoundSim sim(Peers(3).Eliminated({1}));
  sim.StartRound();
  // The wait is on spawned and not on LocalAvatar(), which stays null on the spectator's peer and
  // would run into the time limit.
  ASSERT_TRUE(sim.RunUntilAll([](int) { return HasMap() && NetManager()->spawned; }, 15));
  sim.RunFor(1);
  const PlayerHandle spectator = sim.player(1);
  for (int i = 0; i < 3; ++i) {
    sim.In(i, [&] {
      const auto owners = AvatarOwners();
      EXPECT_EQ(owners.size(), 2u) << "peer " << i;
      EXPECT_EQ(std::count(owners.begin(), owners.end(), spectator), 0) << "peer " << i;
      for (const Character& c : Rules()->characters) EXPECT_NE(c.player, spectator);
    });
  }
  sim.In(1, [] {
    EXPECT_EQ(LocalAvatar(), nullptr);
    SpectateCamera* camera = FindObjectOfType<SpectateCamera>();
    ASSERT_NE(camera, nullptr);
    EXPECT_EQ(camera->object().parent(), nullptr);
  });
}

TEST(RoundSpawning, AvatarsThatComeBeforeTheMapAreRegisteredWhenItIsCreatedInOrderOfArrival) {
  RoundSim sim(Peers(3));
  sim.StartRound();
  sim.RunFor(0.5);
  // Peers 1 and 2 put their avatars into the room long before the map: peer 2 first.
  for (int i : {1, 2}) sim.In(i, [] { NetManager()->t = 1e11f; });
  // Creates the avatar by hand, so the calls below set the order of arrival: peer 2, then peer 1
  // half a second later, against their join order.
  auto spawnNow = [&](int i) {
    sim.In(i, [] {
      NetManager()->player = Room::Instantiate("ThirdPersonWalker_A_Animated", {0, 1, 0},
                                               IdentityRotation());
    });
  };
  spawnNow(2);
  sim.RunFor(0.5);
  spawnNow(1);
  sim.RunFor(1);

  sim.In(0, [&] {
    // With a map already present, the avatars would have no need of the waiting list and the order
    // check would prove nothing.
    ASSERT_FALSE(HasMap());
    const auto& waiting = NetManager()->charactersToRegister;
    ASSERT_EQ(waiting.size(), 2u);
    EXPECT_EQ(waiting[0].first, sim.player(2));
    EXPECT_EQ(waiting[1].first, sim.player(1));
  });

  ASSERT_TRUE(sim.RunUntilAll([](int) { return HasMap() && Rules()->characters.size() == 3; }, 15,
                              {0}));
  sim.In(0, [&] {
    const auto& c = Rules()->characters;
    // The waiting list is taken over front to back, giving 2, 1, 0 here. Sorting by join order
    // would give 0, 1, 2 and fail.
    EXPECT_EQ(c[0].player, sim.player(2));
    EXPECT_EQ(c[0].name, "Player2");
    EXPECT_EQ(c[1].player, sim.player(1));
    EXPECT_EQ(c[2].player, sim.player(0)) << "the local avatar comes with the spawn, after the map";
    // Entries must leave the list once registered, or a player could be registered twice.
    EXPECT_TRUE(NetManager()->charactersToRegister.empty());
    EXPECT_EQ(Rules()->playersGO.size(), 3u);
  });
}

}  // namespace
}  // namespace scramble::testing
