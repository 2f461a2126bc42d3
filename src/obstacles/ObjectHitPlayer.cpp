/*
 * A trigger entry is filtered by ownership, then reported to the body, and PushFor works out the
 * push from the body's position at that moment.
 */
#include "obstacles/ObjectHitPlayer.h"

#include "obstacles/ObstacleContact.h"
#include "platform/movement.h"
#include "platform/physics.h"

namespace scramble {

Vector3 ObjectHitPlayer::PushFor(const Vector3& bodyPosition) const {
  const Vector3 here = object().position();
  Vector3 side;
  if (xAxis) {
    side = bodyPosition.x - here.x > 0 ? vec3::right : vec3::left;
  } else {
    side = bodyPosition.z - here.z > 0 ? vec3::forward : vec3::back;
  }
  // The side is a unit axis, so distance does not matter: `upForce` 0.5 and `force` 10 give (0, 5,
  // 10) for a body on the +Z side.
  return (vec3::up * upForce + side) * force;
}

void ObjectHitPlayer::OnTriggerEnter(Collider& other) {
  Object& body = obstacles::BodyObject(other);
  if (!obstacles::IsLocallyOwnedNetworked(body)) return;
  body.SendMessage("OnHit");
  if (WalkerController* walker = obstacles::WalkerOf(body)) obstacles::Push(*walker, PushFor(body.position()));
}

}  // namespace scramble
