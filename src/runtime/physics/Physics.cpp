/*
 * Static entry points that forward ray casts and gravity to the physics world of the current
 * World, so they need one to be current.
 */
#include "platform/physics/Physics.h"

#include "runtime/physics/PhysicsWorld.h"

namespace scramble {

// Returns false without writing hit when nothing is struck or the input is unusable, such as a
// zero direction.
bool Physics::Raycast(const Vector3& origin, const Vector3& direction, RaycastHit& hit, float maxDistance,
                      QueryTriggers triggers) {
  PhysicsWorld::RayFilter filter;
  filter.triggers = triggers;
  return PhysicsWorld::Of(World::Current()).Raycast(origin, direction, maxDistance, hit, filter);
}

bool Physics::Raycast(const Vector3& origin, const Vector3& direction, float maxDistance, QueryTriggers triggers) {
  RaycastHit ignored;
  return Raycast(origin, direction, ignored, maxDistance, triggers);
}

Vector3 Physics::gravity() { return PhysicsWorld::Of(World::Current()).gravity(); }

void Physics::SetGravity(const Vector3& gravity) { PhysicsWorld::Of(World::Current()).SetGravity(gravity); }

}  // namespace scramble
