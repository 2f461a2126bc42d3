#pragma once
// Bullet's dynamics world with three of its internal steps done for our worlds (see the class).

#include <btBulletDynamicsCommon.h>

#include <vector>

// The three steps below stand in for Bullet 3.24's own (updateAabbs, saveKinematicState,
// createPredictiveContacts) and must do what those do: read them again before building with
// another version.
static_assert(BT_BULLET_VERSION == 324, "detail::StepWorld was written against Bullet 3.24's btDiscreteDynamicsWorld");

namespace scramble::detail {

/// Bullet's dynamics world, which brings the bounds of awake objects up to date by walking
/// every object it has. Static colliders are kept asleep, so on a map of a thousand plates
/// that walk is nearly all waste: this one walks only the objects that can be awake (bodies
/// and the triggers riding on them), in the world's own order, so that nothing else changes.
class StepWorld final : public btDiscreteDynamicsWorld {
 public:
  using btDiscreteDynamicsWorld::btDiscreteDynamicsWorld;

  std::vector<btCollisionObject*> movers;  // every object of the world that may be awake

  void updateAabbs() override {
    if (movers.size() * 2 >= static_cast<std::size_t>(m_collisionObjects.size())) {
      btDiscreteDynamicsWorld::updateAabbs();
      return;
    }
    // The world's order changes only where an object left (the last one takes its place), so
    // the list is nearly sorted already.
    for (std::size_t i = 1; i < movers.size(); ++i) {
      btCollisionObject* o = movers[i];
      std::size_t j = i;
      for (; j > 0 && movers[j - 1]->getWorldArrayIndex() > o->getWorldArrayIndex(); --j) movers[j] = movers[j - 1];
      movers[j] = o;
    }
    for (btCollisionObject* o : movers) {
      if (o->isActive()) updateSingleAabb(o);
    }
  }

  /// Bullet derives each kinematic body's velocity from its last two poses, looking for the
  /// kinematic bodies among every object of the world. Only bodies can be kinematic. A body
  /// that did not turn has no angular velocity: Bullet would still work out the turn between
  /// its two equal bases (an inverse, a rotation, an arc cosine), which gives exactly zero for
  /// an unturned basis and rounding noise for a turned one.
  void saveKinematicState(btScalar timeStep) override {
    for (btCollisionObject* o : movers) {
      btRigidBody* body = btRigidBody::upcast(o);
      if (!body || body->getActivationState() == ISLAND_SLEEPING || !body->isKinematicObject()) continue;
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

  /// Bullet works out every dynamic body's coming pose once more here, to see whether it moves
  /// far enough for a swept test; it is the pose the step's motion prediction has just left in
  /// the body's interpolation transform, from the same pose and velocities. Only a body that
  /// moves that far is handed to Bullet's own code, in the same order.
  void createPredictiveContacts(btScalar timeStep) override {
    releasePredictiveContacts();
    for (int i = 0; i < m_nonStaticRigidBodies.size(); ++i) {
      btRigidBody* body = m_nonStaticRigidBodies[i];
      body->setHitFraction(1.f);
      if (!body->isActive() || body->isStaticOrKinematicObject()) continue;
      const btScalar squareMotion =
          (body->getInterpolationWorldTransform().getOrigin() - body->getWorldTransform().getOrigin()).length2();
      const btScalar threshold = body->getCcdSquareMotionThreshold();
      if (getDispatchInfo().m_useContinuous && threshold != 0 && threshold < squareMotion) {
        createPredictiveContactsInternal(&m_nonStaticRigidBodies[i], 1, timeStep);
      }
    }
  }
};

}  // namespace scramble::detail
