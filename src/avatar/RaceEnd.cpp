/*
 * Makes its collider a trigger and messages avatars that enter it.
 */
#include "avatar/RaceEnd.h"

#include "avatar/PlayerNetManager.h"
#include "platform/physics.h"

namespace scramble {

void RaceEnd::Awake() {
  if (Collider* own = GetComponent<Collider>()) own->SetTrigger(true);
}

void RaceEnd::OnTriggerEnter(Collider& other) {
  Rigidbody* body = other.attachedRigidbody();
  // A collider on a child object counts for the object that carries its body.
  Object& entering = body ? body->object() : other.object();
  if (entering.GetComponent<PlayerNetManager>()) entering.SendMessage("RaceFinish");
}

}  // namespace scramble
