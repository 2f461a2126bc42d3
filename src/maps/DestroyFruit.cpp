/*
 * Destroys entering fruits, looking for the marker component on the collider's attached body when
 * there is one.
 */
#include "maps/DestroyFruit.h"

#include "maps/FruitForce.h"
#include "platform/physics.h"

namespace scramble {

void DestroyFruit::OnTriggerEnter(Collider& other) {
  Object* fruit = &other.object();
  if (Rigidbody* body = other.attachedRigidbody()) fruit = &body->object();
  if (fruit->GetComponent<FruitForce>()) Destroy(fruit);
}

}  // namespace scramble
