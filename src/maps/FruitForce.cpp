/*
 * Launches the fruit with one impulse and turns its hits on a ground-sensing avatar into a push.
 */
#include "maps/FruitForce.h"

#include "obstacles/ObstacleContact.h"
#include "platform/movement.h"
#include "platform/physics.h"

namespace scramble {

void FruitForce::Start() {
  if (auto* body = GetComponent<Rigidbody>()) body->AddForce(object().rotation() * force, ForceMode::Impulse);
}

void FruitForce::OnCollisionEnter(const Collision& collision) {
  Object* other = collision.object.get();
  if (!other || !other->GetComponent<GroundSensor>()) return;
  WalkerController* walker = other->GetComponent<WalkerController>();
  if (!walker) return;
  Vector3 away = other->position() - object().position();
  away.y = 0;
  const float length = Magnitude(away);
  // Almost directly overhead there is no usable direction, so the push is straight up. With
  // kickMag 10 and the avatar due +x, it is (10, 10, 0).
  away = length > 1e-4f ? away / length : vec3::zero;
  obstacles::Push(*walker, (away + vec3::up) * kickMag, obstacles::PushKind::Fruit);
}

}  // namespace scramble
