#include "avatar/PlayerDeathHandler.h"

#include "avatar/AvatarPose.h"
#include "avatar/PlayerInput.h"
#include "avatar/PlayerNetManager.h"
#include "match/GameModeHandler.h"
#include "match/GameNetManager.h"
#include "match/InGameUI.h"
#include "platform/app.h"
#include "platform/movement.h"
#include "platform/room.h"

#include <cmath>
#include <string>

namespace scramble {

const MethodTable* PlayerDeathHandler::Methods() const {
  static const MethodTable table = MethodTable::Of<PlayerDeathHandler>()
                                       .Invokable("RaceFinish", &PlayerDeathHandler::RaceFinish)
                                       .Rpc("RPCPos", &PlayerDeathHandler::RPCPos)
                                       .Rpc("RPCFinishRace", &PlayerDeathHandler::RPCFinishRace);
  return &table;
}

void PlayerDeathHandler::Awake() {
  pView = GetComponent<NetView>();
  isMine = pView && pView->isMine();
  gmh = FindObjectOfType<GameModeHandler>();
  if (GameModeHandler* rules = gmh.get()) minY = rules->minYForPlayerDeath;
}

void PlayerDeathHandler::Update() {
  if (!isMine) return;
  if (!(object().position().y < minY)) return;
  if (gmh && gmh->isOnlyOneLife) {
    Eliminated(true);
    return;
  }
  // All: the owner moves at once, so the check is false again next frame.
  if (NetView* view = pView.get()) view->RPC("RPCPos", RpcTarget::All, {Value(nextSpawnPos)});
}

bool PlayerDeathHandler::FromOwner(const CallInfo& info, const char* rpc) const {
  // A call the owner runs on itself carries no sender.
  const NetView* view = pView.get();
  if (!info.sender || (view && info.sender == view->owner())) return true;
  Debug::LogError(std::string(rpc) + " on avatar \"" + object().name() + "\" from player " +
                  std::to_string(info.sender.actorNumber) + ", who does not own it: ignored");
  return false;
}

void PlayerDeathHandler::RPCPos(Vector3 pos, const CallInfo& info) {
  if (!FromOwner(info, "RPCPos")) return;
  if (!InsideWorld(pos)) {
    Debug::LogError("RPCPos on avatar \"" + object().name() +
                    "\" with a position outside the world (not a number, or beyond " +
                    std::to_string(static_cast<int>(kWorldBound)) + " on an axis): ignored");
    return;
  }
  object().SetPositionAndRotation(pos, IdentityRotation());
  if (isMine) {
    // A respawn starts still: no knock, fall or slide carried over from before it.
    if (auto* walker = GetComponent<WalkerController>()) walker->SetMomentum(vec3::zero);
    return;
  }
  // A remote copy shows up at the respawn point at once instead of gliding there.
  if (PlayerNetManager* net = GetComponent<PlayerNetManager>()) {
    net->UpdateDesiredPosRot(pos, IdentityRotation());
  }
}

void PlayerDeathHandler::RaceFinish() {
  if (!isMine || raceFinished) return;
  raceFinished = true;
  if (NetView* view = pView.get()) view->RPC("RPCFinishRace", RpcTarget::AllViaServer);
}

void PlayerDeathHandler::RPCFinishRace(const CallInfo& info) {
  if (!FromOwner(info, "RPCFinishRace")) return;
  // One finish per avatar: a repeated announcement would take a second place on some peers.
  if (finishCounted_) return;
  finishCounted_ = true;
  GameModeHandler* rules = gmh.get();
  if (!rules) {
    Debug::LogError("RPCFinishRace on avatar \"" + object().name() +
                    "\" without round rules in the scene: not counted");
    return;
  }
  if (const NetView* view = pView.get()) rules->RecordFinish(view->owner());
  if (!isMine) {
    --rules->playersToQualify;
    return;
  }
  if (rules->playersToQualify <= 0) {
    Eliminated(false);
    return;
  }
  InGameUI::WinUI();
  DetachCameraRig();
  Room::Destroy(object());
  --rules->playersToQualify;
}

void PlayerDeathHandler::Eliminated(bool destroy) {
  if (!isMine) return;
  Room::SetLocalPlayerProperties(Table{{"elim", Value(true)}});
  InGameUI::EliminatedUI();
  if (GameNetManager* net = FindObjectOfType<GameNetManager>()) net->player = nullptr;
  if (destroy) {
    DetachCameraRig();
    Room::Destroy(object());
    return;
  }
  if (PlayerInput* input = GetComponent<PlayerInput>()) input->useInput = false;
}

void PlayerDeathHandler::DetachCameraRig() {
  // The rig (second child) stays in the scene: the camera and the spectator live on in it.
  if (object().childCount() > 1) object().GetChild(1)->SetParent(nullptr);
}

}  // namespace scramble
