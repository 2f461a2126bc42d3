/*
 * Takes a peer from the start of the round scene to having a map and an avatar or a spectator
 * view. Two independent paths meet here: `LoadMap` fills `gm`, and the spawn timer in `Update`
 * runs out, in either order. `RegisterPlayer` may be called before or after the map exists, and
 * the waiting list bridges the gap. Once `gm` has round rules, avatars go straight to them.
 */
#include "match/GameNetManager.h"

#include "avatar/PlayerDeathHandler.h"
#include "match/GameModeHandler.h"
#include "match/RoundMap.h"
#include "platform/app.h"

#include <algorithm>

namespace scramble {

namespace {
// At 1e11 adjacent floats are 8192 apart, so subtracting a frame time leaves the timer unchanged
// and `Update` does not reach its spawn branch again.
constexpr float kSpawnedForever = 1e11f;
constexpr float kBackToLobbyAfter = 2;
const char* const kAvatarPath = "ThirdPersonWalker_A_Animated";
}  // namespace

const MethodTable* GameNetManager::Methods() const {
  static const MethodTable table = MethodTable::Of<GameNetManager>()
                                       .Invokable("LoadMap", &GameNetManager::LoadMap)
                                       .Invokable("Spawn", &GameNetManager::Spawn)
                                       .Invokable("LoadMainMenu", &GameNetManager::LoadMainMenu);
  return &table;
}

void GameNetManager::Start() {
  if (!Room::InRoom()) SceneManager::LoadScene("MainScene");
}

void GameNetManager::Update() {
  t -= Time::deltaTime();
  // An expired timer keeps running below zero until `gm` is set, so a late map delays the spawn
  // instead of skipping it.
  if (t <= 0 && gm) {
    t = kSpawnedForever;
    Spawn();
  }
}

void GameNetManager::LoadMap() {
  const auto mapIndex = CurrentRoundMapIndex();
  if (!mapIndex) return;
  const std::string path = MapTemplatePath(*mapIndex);
  Template templ = Resources::Load(path);
  Object* map = templ ? Instantiate(templ) : nullptr;
  if (!map) {
    Debug::LogError("No map template at " + path);
    return;
  }
  gm = map;
  Debug::Log("map spawned" + path);

  auto* rules = map->GetComponent<GameModeHandler>();
  if (!rules) {
    Debug::LogError("Map " + path + " has no GameModeHandler on its root");
    return;
  }
  // A peer that heard of the load late made the map late: its round counts from the agreed
  // moment like everybody else's, so it ends at the same time.
  if (mapLoadTime > 0) rules->CatchUp(static_cast<float>(Room::Time() - mapLoadTime));
  // Emptying the list in the same step keeps a second call from registering these avatars again.
  for (auto& [p, avatar] : std::exchange(charactersToRegister, {})) {
    rules->RegisterPlayer(p, avatar.get());
  }
  if (!rules->spawnPoints.empty()) spawnPoints = rules->spawnPoints;
}

void GameNetManager::Spawn() {
  if (spawned) return;
  // Set before any early return, so a failed attempt is not repeated.
  spawned = true;
  // A missing property, or one that is not a bool, counts as not eliminated.
  const Value* elim = Room::GetPlayerProperty(Room::LocalPlayer(), "elim");
  if (elim && elim->Get<bool>().value_or(false)) {
    Instantiate(specCameraTemplate);
    return;
  }

  const std::vector<PlayerHandle> players = Room::PlayerList();
  const auto at = std::find(players.begin(), players.end(), Room::LocalPlayer());
  std::size_t index = static_cast<std::size_t>(at - players.begin());
  if (at == players.end()) {
    Debug::LogError("The local player is not in the room's player list; spawning at point 0");
    index = 0;
  }
  Vector3 position = vec3::zero;
  if (spawnPoints.empty()) {
    Debug::LogError("The round has no spawn points; spawning at the origin");
  } else {
    if (index >= spawnPoints.size()) {
      Debug::LogError("Spawn point " + std::to_string(index) + " missing: the map has " +
                      std::to_string(spawnPoints.size()) + "; sharing one");
      // With 10 points, index 12 shares point 2.
      index %= spawnPoints.size();
    }
    if (spawnPoints[index]) position = spawnPoints[index]->position();
  }

  Object* avatar = Room::Instantiate(kAvatarPath, position, IdentityRotation());
  if (!avatar) {
    Debug::LogError(std::string("Could not create the avatar ") + kAvatarPath);
    return;
  }
  player = avatar;
  if (auto* death = avatar->GetComponent<PlayerDeathHandler>()) death->nextSpawnPos = position;
}

void GameNetManager::RegisterPlayer(PlayerHandle p, Object* avatar) {
  GameModeHandler* rules = gm ? gm->GetComponent<GameModeHandler>() : nullptr;
  if (rules) {
    rules->RegisterPlayer(p, avatar);
    return;
  }
  // A player already waiting keeps their place in the order and only the avatar is replaced.
  for (auto& entry : charactersToRegister) {
    if (entry.first == p) {
      entry.second = avatar;
      return;
    }
  }
  charactersToRegister.emplace_back(p, avatar);
}

void GameNetManager::LoadMainMenu() { SceneManager::LoadScene("MainScene"); }

void GameNetManager::OnDisconnected(DisconnectCause) {
  if (!disconnectedAlert) return;
  if (pregameUIChild) pregameUIChild->SetActive(false);
  disconnectedAlert->SetActive(true);
  Invoke("LoadMainMenu", kBackToLobbyAfter);
}

}  // namespace scramble
