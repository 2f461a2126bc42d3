/*
 * Scales the walker's movement speed on entry and reverses that on exit, storing nothing here: a
 * speed of 8 becomes 6, then 8 again.
 */
#include "obstacles/SlimeSlowdown.h"

#include "obstacles/ObstacleContact.h"
#include "platform/movement.h"
#include "platform/physics.h"

namespace scramble {

void SlimeSlowdown::OnTriggerEnter(Collider& other) {
  if (WalkerController* walker = obstacles::WalkerOf(obstacles::BodyObject(other))) walker->movementSpeed *= kFactor;
}

void SlimeSlowdown::OnTriggerExit(Collider& other) {
  if (WalkerController* walker = obstacles::WalkerOf(obstacles::BodyObject(other))) walker->movementSpeed /= kFactor;
}

}  // namespace scramble
