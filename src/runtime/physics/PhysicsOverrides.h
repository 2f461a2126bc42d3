#pragma once
// Which of our replacements of Bullet's internals new physics worlds use: detail::Broadphase
// (runtime/physics/Broadphase.h) and detail::StepWorld (runtime/physics/StepWorld.h), both on
// unless switched off. Benchmarks switch them off to measure what each is worth; a world takes
// the choice in force when it is made. A world without them plays a match that differs from
// the default in its last bits (still the same for a seed).

namespace scramble {

struct PhysicsOverrides {
  bool broadphase = true;  ///< detail::Broadphase, else Bullet's btDbvtBroadphase
  bool stepWorld = true;   ///< detail::StepWorld, else Bullet's btDiscreteDynamicsWorld
};

void SetPhysicsOverrides(const PhysicsOverrides& overrides);
PhysicsOverrides CurrentPhysicsOverrides();

}  // namespace scramble
