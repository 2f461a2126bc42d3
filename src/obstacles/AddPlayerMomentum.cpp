/*
 * Looks up the walker on the entering collider's body and adds the same push at each entry; a body
 * without a walker is ignored.
 */
#include "obstacles/AddPlayerMomentum.h"

#include "obstacles/ObstacleContact.h"
#include "platform/physics.h"

namespace scramble {

void AddPlayerMomentum::OnTriggerEnter(Collider& other) {
  if (WalkerController* walker = obstacles::WalkerOf(obstacles::BodyObject(other))) obstacles::Push(*walker, momentum);
}

}  // namespace scramble
