/*
 * Turns the local avatar's entry into the trigger into a new respawn position, then switches the
 * checkpoint off.
 */
#include "avatar/Checkpoint.h"

#include "avatar/PlayerDeathHandler.h"
#include "match/AlertInGame.h"
#include "platform/movement.h"
#include "platform/physics.h"

namespace scramble {

namespace {
// A collider may sit on a child of the avatar, so its rigidbody's object is preferred for the
// component lookups that follow.
Object& BodyObject(Collider& collider) {
  Rigidbody* body = collider.attachedRigidbody();
  return body ? body->object() : collider.object();
}
}  // namespace

void Checkpoint::OnTriggerEnter(Collider& other) {
  Object& entering = BodyObject(other);
  if (!entering.GetComponent<WalkerController>()) return;
  if (auto* death = entering.GetComponent<PlayerDeathHandler>()) {
    death->nextSpawnPos = object().position();
  }
  AlertInGame::CheckpointUI();
  Object* holder = object().parent();
  (holder ? *holder : object()).SetActive(false);
}

}  // namespace scramble
