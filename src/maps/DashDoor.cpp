#include "maps/DashDoor.h"

#include "avatar/PlayerNetManager.h"
#include "maps/DashDoorsMap.h"
#include "maps/FloorStepRelay.h"
#include "obstacles/ObstacleContact.h"
#include "platform/app.h"
#include "platform/movement.h"
#include "platform/physics.h"

namespace scramble {

bool DashDoor::Passable() const {
  const Object* door = object().parent();
  return door && door->name() == "pass";
}

void DashDoor::OnCollisionEnter(const Collision& collision) {
  Object* other = collision.object.get();
  const PlayerNetManager* avatar = other ? other->GetComponent<PlayerNetManager>() : nullptr;
  if (!avatar) return;
  WalkerController* walker = other->GetComponent<WalkerController>();  // the local avatar only
  // Only the jumper's own peer decides: a remote copy is an echo that may touch a door its
  // owner missed, or miss one it broke. A player who walks into a passable door on the ground
  // breaks it on no peer.
  if (!walker || walker->isGrounded()) return;
  if (!Passable()) {
    ThrowBack(*other, *walker);
    return;
  }
  if (touched) return;
  // The break runs here at once and on every other peer as the relay arrives.
  int row = -1, index = -1;
  const Object* door = object().parent();
  const DashDoorsMap* map = FindObjectOfType<DashDoorsMap>();
  if (door && map && map->Locate(*door, row, index)) {
    FloorStepRelay::Send(*other, FloorStepRelay::Kind::Door, row, index);
  } else {
    BreakDoor();
  }
}

void DashDoor::ThrowBack(Object& avatar, WalkerController& walker) {
  const float now = Time::time();
  if (lastThrowBack_ >= 0 && now - lastThrowBack_ < kThrowBackGap) return;
  if (Object* door = object().parent()) {
    for (std::size_t i = 0; i < door->childCount(); ++i) {
      if (auto* part = door->GetChild(i)->GetComponent<DashDoor>()) part->lastThrowBack_ = now;
    }
  }
  lastThrowBack_ = now;
  avatar.SendMessage("OnHit");
  obstacles::Push(walker, kThrowBack, obstacles::PushKind::Door);
}

void DashDoor::BreakDoor() {
  Object* door = object().parent();
  if (!door) return;
  for (std::size_t i = 0; i < door->childCount(); ++i) {
    Object* piece = door->GetChild(i);
    if (!piece) continue;
    if (auto* body = piece->GetComponent<Rigidbody>()) {
      body->SetKinematic(false);
      body->AddForce(vec3::forward * kBreakImpulse, ForceMode::Impulse);
      body->AddTorque(vec3::forward * kBreakSpin, ForceMode::Impulse);
    }
    if (auto* part = piece->GetComponent<DashDoor>()) part->touched = true;
  }
}

}  // namespace scramble
