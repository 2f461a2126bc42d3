#pragma once
/// `PlayerDeathHandler`: how the locally owned avatar's part in a round ends or restarts.
///
/// Three ways, all decided on the owner's peer: a fall below the map's death height (respawn at
/// `nextSpawnPos` through "RPCPos", or elimination on a one-life map), the finish line
/// ("RaceFinish" -> "RPCFinishRace" through the server), and elimination by the round rules.
/// Other peers learn the outcome from the two RPCs, the owner's player property "elim" and the
/// networked destruction of the avatar.
///
/// Finishes are counted on every peer in the server's relay order of "RPCFinishRace", so all
/// peers agree on who took the places. Each avatar announces its finish once and each peer
/// counts at most one finish per avatar. Avatar RPCs are accepted only from the avatar's owner.

#include "platform/engine.h"

namespace scramble {

class GameModeHandler;
class NetView;

class PlayerDeathHandler : public Component {
 public:
  /// Where the avatar reappears after a fall: its spawn point, then each checkpoint it passes.
  Vector3 nextSpawnPos{0, 0, 0};
  /// The avatar's view: RPC channel and ownership.
  Ref<NetView> pView;
  /// The avatar is owned locally; fixed at creation.
  bool isMine = false;
  /// The owner has crossed the finish line (read by the round rules at the round's end).
  bool raceFinished = false;
  /// The current map's round rules.
  Ref<GameModeHandler> gmh;
  /// Death height, from the map's rules at creation.
  float minY = -25;

  void Awake() override;
  void Update() override;

  /// Eliminates the local player: "elim" = true, eliminated screen, out of the round's
  /// survivors; then the avatar is destroyed on every peer (its camera rig stays) or, without
  /// `destroy`, frozen where it is with input off. Does nothing on a remote copy.
  void Eliminated(bool destroy);

  /// Delivered by the finish line (message "RaceFinish"). Owner only: announces the finish once.
  void RaceFinish();

  /// RPC "RPCPos"(position), target All: puts the avatar at `pos`, upright, on every peer.
  /// A position outside the world's bounds is refused.
  void RPCPos(Vector3 pos, const CallInfo& info);
  /// RPC "RPCFinishRace"(), target AllViaServer: counts this avatar's finish.
  void RPCFinishRace(const CallInfo& info);

  /// The finish of this avatar has been counted on this peer.
  bool finishCounted() const { return finishCounted_; }

  const MethodTable* Methods() const override;

 private:
  bool FromOwner(const CallInfo& info, const char* rpc) const;
  void DetachCameraRig();

  bool finishCounted_ = false;
};

}  // namespace scramble
