#pragma once
// Peers of the real game playing a round on a small test map: the game's own content with
// "GameModes/GameMode0" replaced by the test's map builder, the real round scene (round view,
// map load at one server time, spawns) and the real avatars. Test maps share a base: a solid
// start floor 12 x 12 with its top at y = 0 around the origin and the 30 spawn points on it,
// and a death height of -10; the test adds its floor pieces elsewhere and moves avatars there.

#include "avatar/AvatarSim.h"
#include "content/GameContent.h"
#include "content/MapKit.h"
#include "match/RoundSim.h"

#include <functional>

namespace scramble::testing {

inline std::shared_ptr<const Content> ContentWithMap(std::function<void(Object&)> map) {
  auto c = std::make_shared<Content>(*content::MakeGameContent());
  c->AddTemplate("GameModes/GameMode0", Template("GameMode0", std::move(map)));
  return c;
}

/// The round rules and start floor every test map starts from.
inline GameModeHandler& TestMapBase(Object& root, bool survival = true) {
  auto& rules = content::RoundRules(root, {.name = "Test Map",
                                           .type = survival ? "Survival" : "Race",
                                           .roundTime = 600,
                                           .oneLife = survival,
                                           .survival = survival,
                                           .deathHeight = -10});
  content::SolidBox(root, "Start", {0, -0.5f, 0}, {12, 1, 12}, content::colors::kStart);
  content::SpawnGrid(root, rules, {0, 0, 0});
  return rules;
}

inline RoundSimSettings MapPeers(int n, std::function<void(Object&)> map) {
  RoundSimSettings s = Peers(n).Modes({0, 0, 0, 0, 0});
  s.content = ContentWithMap(std::move(map));
  return s;
}

/// Loads the round on every peer and runs until every peer sees every avatar (the map loads
/// 7 s into the round scene). Call inside ASSERT_NO_FATAL_FAILURE.
inline void StartAndSpawn(RoundSim& sim, int avatars = -1) {
  if (avatars < 0) avatars = sim.size();
  sim.StartRound();
  ASSERT_TRUE(sim.RunUntilAll(
      [&](int) { return static_cast<int>(FindObjectsOfType<PlayerNetManager>().size()) == avatars; }, 20));
  sim.RunFor(0.5);
}

/// Peer i's own avatar, its owner's copy.
inline Object* OwnAvatar(RoundSim& sim, int i) { return sim.In(i, [] { return AvatarSim::LocalAvatar(); }); }
/// On peer `on`, the copy of peer `owner`'s avatar.
inline Object* AvatarCopy(RoundSim& sim, int on, int owner) {
  const PlayerHandle p = sim.player(owner);
  return sim.In(on, [&] { return AvatarSim::AvatarOf(p); });
}
inline void Teleport(RoundSim& sim, int i, const Vector3& at) {
  sim.In(i, [&] {
    if (Object* a = AvatarSim::LocalAvatar()) a->SetPosition(at);
  });
}
/// Hands control to peer i's avatar, as the end of the start countdown does.
inline void EnableControls(RoundSim& sim, int i) {
  sim.In(i, [] {
    if (Object* a = AvatarSim::LocalAvatar()) a->GetComponent<PlayerNetManager>()->EnableControls();
  });
}

}  // namespace scramble::testing
