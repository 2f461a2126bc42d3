// The contacts of a step: Bullet's manifolds read into each body's contact list and the
// enter/stay/exit tracker.

#include "runtime/physics/PhysicsWorld.h"

#include "runtime/physics/BulletMath.h"

namespace scramble {

using detail::BodyProxy;
using detail::ColliderProxy;

namespace {

// A solid pair counts as touching up to this gap (Bullet keeps points a little beyond it).
constexpr float kContactOffset = 0.01f;

}  // namespace

// A body's solids share one Bullet object, so the child index tells which was hit and `solids`
// must be in that index order. An index out of range, such as -1, still resolves when the body has
// a single solid; otherwise the result is null and CollectContacts skips the point.
const ColliderProxy* PhysicsWorld::ResolveCollider(const btCollisionObject* object, int childIndex) const {
  if (object->getUserIndex() == detail::kTagCollider) {
    return static_cast<const ColliderProxy*>(object->getUserPointer());
  }
  if (object->getUserIndex() == detail::kTagBody) {
    const auto* b = static_cast<const BodyProxy*>(object->getUserPointer());
    if (childIndex >= 0 && childIndex < static_cast<int>(b->solids.size())) return b->solids[childIndex];
    if (b->solids.size() == 1) return b->solids[0];
  }
  return nullptr;
}

// SyncBeforeStep stores the velocity a body brings into the step, before the solver changes it. A
// collider without a body counts as at rest.
Vector3 PhysicsWorld::ContactVelocity(const ColliderProxy& p) const {
  return p.body ? p.body->contactVelocity : Vector3(0);
}

// A view into the proxy: the next CollectContacts overwrites it, and it must not be kept past the
// body's Unregister. A body that is not registered gives an empty one.
std::span<const BodyProxy::Contact> PhysicsWorld::Contacts(const Rigidbody& body) {
  const BodyProxy* b = body.proxy_;
  if (!b) return {};
  return {b->contacts, static_cast<std::size_t>(b->contactCount)};
}

// Fills the bodies' lists and the tracker but calls no component; that is left to the tracker's
// End.
void PhysicsWorld::CollectContacts() {
  using Kind = detail::ContactTracker::Kind;
  tracker_.Begin();
  for (auto& b : bodies_) b->contactCount = 0;
  auto remember = [](const ColliderProxy& self, const btVector3& point, const btVector3& normal) {
    BodyProxy* b = self.body;
    if (b && b->contactCount < BodyProxy::kMaxContacts) b->contacts[b->contactCount++] = {FromBt(point), FromBt(normal)};
  };
  int manifolds = dispatcher_->getNumManifolds();
  for (int m = 0; m < manifolds; ++m) {
    btPersistentManifold* manifold = dispatcher_->getManifoldByIndexInternal(m);
    int n = manifold->getNumContacts();
    if (n == 0) continue;
    const btCollisionObject* o0 = manifold->getBody0();
    const btCollisionObject* o1 = manifold->getBody1();
    for (int i = 0; i < n; ++i) {
      const btManifoldPoint& pt = manifold->getContactPoint(i);
      const ColliderProxy* a = ResolveCollider(o0, pt.m_index0);
      const ColliderProxy* b = ResolveCollider(o1, pt.m_index1);
      if (!a || !b || a == b) continue;
      // Colliders of one body overlap freely, for instance a trigger around its own solid.
      if (a->body && a->body == b->body) continue;
      bool trigger = a->trigger || b->trigger;
      float distance = pt.getDistance();
      if (trigger) {
        // A trigger needs real overlap and a body on at least one side. A gap of 0.005 is a touch
        // for two solids but not for a trigger.
        if (distance > 0 || (!a->body && !b->body)) continue;
      } else {
        if (distance > kContactOffset) continue;
        // Remembered ahead of the test for dynamic bodies, so a kinematic body's list also holds
        // its contacts with static colliders, which give no collision call. Each side's normal
        // points towards itself.
        remember(*a, pt.getPositionWorldOnA(), pt.m_normalWorldOnB);
        remember(*b, pt.getPositionWorldOnB(), -pt.m_normalWorldOnB);
        bool dynamicA = a->body && !a->body->rigidbody->kinematic_;
        bool dynamicB = b->body && !b->body->rigidbody->kinematic_;
        // A stand-in pairs with bodies alone; its contact with a kinematic body counts.
        bool standIn = (a->body && a->body->rigidbody->standIn_) || (b->body && b->body->rigidbody->standIn_);
        if (!dynamicA && !dynamicB && !standIn) continue;
      }
      tracker_.AddPoint(*a, *b, trigger ? Kind::Trigger : Kind::Collision, pt.getPositionWorldOnA(),
                        pt.getPositionWorldOnB(), pt.m_normalWorldOnB, distance, ContactVelocity(*a),
                        ContactVelocity(*b));
    }
  }
}

}  // namespace scramble
