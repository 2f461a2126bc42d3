#pragma once
/// `GameNetManager`: creates the round's map, the local player's avatar (or a spectator camera
/// for a player who is already out), passes every avatar to the round rules, and handles a lost
/// connection in the round scene.
///
/// The map is created from "GameModes/GameMode" + the round's map index when the round view says
/// so (`LoadMap`, at the same server time on every peer). The spawn happens at the first frame at
/// which both 7 s have passed since the round scene started and the map exists. Avatars announce
/// themselves through `RegisterPlayer` before their first frame, on every peer; those that come
/// before the map exists wait here and are registered, in order of arrival, when it is created.

#include "platform/engine.h"
#include "platform/room.h"

#include <utility>
#include <vector>

namespace scramble {

class GameNetManager : public Component, public RoomCallbacks {
 public:
  Template specCameraTemplate;        ///< spectator camera for eliminated players
  Ref<Object> disconnectedAlert;      ///< shown when the connection is lost
  Ref<Object> pregameUIChild;         ///< the pre-round panel, hidden when the connection is lost
  std::vector<Ref<Object>> spawnPoints;  ///< replaced by the map's own list when it has one
  Ref<Object> player;                 ///< the local avatar; cleared when the player is eliminated
  float t = 7;                        ///< seconds left before spawning
  bool spawned = false;
  Ref<Object> gm;                     ///< the map created from its template
  /// The server time agreed for the map's creation ("LoadMap"); 0 when none was (a master who
  /// took over mid-way announces "now").
  double mapLoadTime = 0;
  /// Avatars that appeared before the map existed, in order of arrival.
  std::vector<std::pair<PlayerHandle, Ref<Object>>> charactersToRegister;

  void Start() override;
  void Update() override;

  /// Creates the round's map and registers the avatars that were waiting for it.
  void LoadMap();
  /// Creates the local avatar at its spawn point, or the spectator camera. Once.
  void Spawn();
  /// Called by every avatar once before its first frame, on every peer.
  void RegisterPlayer(PlayerHandle p, Object* player);
  /// Returns to the lobby (scheduled after a disconnect).
  void LoadMainMenu();

  void OnDisconnected(DisconnectCause cause) override;

  const MethodTable* Methods() const override;
};

}  // namespace scramble
