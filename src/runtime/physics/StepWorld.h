#pragma once
// Bullet's dynamics world with one of its internal steps done for our worlds (see the class).

#include <btBulletDynamicsCommon.h>

#include <vector>

// saveKinematicState below stands in for Bullet 3.24's own and must do what it does: read it
// again before building with another version.
static_assert(BT_BULLET_VERSION == 324, "detail::StepWorld was written against Bullet 3.24's btDiscreteDynamicsWorld");

namespace scramble::detail {

/// Bullet's dynamics world with one of its internal steps done for our worlds: deriving the
/// kinematic bodies' velocities (see below). The others are Bullet's own: an update of the awake
/// objects' bounds that walked only the bodies, and a swept test that reused the step's
/// predicted poses, were measured at 0.04 % and 1.4 % of a whole match and are gone
/// (docs/performance.md).
class StepWorld final : public btDiscreteDynamicsWorld {
 public:
  using btDiscreteDynamicsWorld::btDiscreteDynamicsWorld;

  std::vector<btRigidBody*> bodies;  // every body in the world, in no particular order

  /// Bullet derives each kinematic body's velocity from its last two poses, looking for the
  /// kinematic bodies among every object of the world. Only bodies can be kinematic. A body
  /// that did not turn has no angular velocity: Bullet would still work out the turn between
  /// its two equal bases (an inverse, a rotation, an arc cosine), which gives exactly zero for
  /// an unturned basis and rounding noise for a turned one.
  void saveKinematicState(btScalar timeStep) override {
    for (btRigidBody* body : bodies) {
      if (body->getActivationState() == ISLAND_SLEEPING || !body->isKinematicObject()) continue;
      const btTransform& from = body->getInterpolationWorldTransform();
      const btTransform& to = body->getWorldTransform();
      if (timeStep == 0 || body->getMotionState() || !(to.getBasis() == from.getBasis())) {
        body->saveKinematicState(timeStep);
        continue;
      }
      const btVector3 linear = (to.getOrigin() - from.getOrigin()) / timeStep;  // as Bullet works it out
      const btVector3 still(0, 0, 0);
      body->setLinearVelocity(linear);
      body->setAngularVelocity(still);
      body->setInterpolationLinearVelocity(linear);
      body->setInterpolationAngularVelocity(still);
      body->setInterpolationWorldTransform(to);
    }
  }
};

}  // namespace scramble::detail
