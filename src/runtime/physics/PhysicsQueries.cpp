// Raycasts against the world's colliders.

#include "runtime/physics/PhysicsWorld.h"

#include "runtime/physics/BulletMath.h"
#include "runtime/physics/ShapeQueries.h"

#include <algorithm>
#include <functional>

namespace scramble {

using detail::BodyProxy;
using detail::ColliderProxy;

namespace {

// Longest ray we trace; "infinite" rays stop here.
constexpr float kMaxRayLength = 1e5f;

// Broadphase candidates for a ray, tested exactly against our primitive shapes.
struct RayCandidates : btBroadphaseRayCallback {
  RayCandidates(const btVector3& from, const btVector3& to, std::function<void(btCollisionObject*)> test)
      : test_(std::move(test)) {
    btVector3 dir = (to - from).normalized();
    // An axis the ray does not move along gets a huge value in place of a division by zero:
    // direction (0, -1, 0) gives large, -1, large, and only the y sign is set.
    for (int i = 0; i < 3; ++i) m_rayDirectionInverse[i] = dir[i] == 0 ? btScalar(BT_LARGE_FLOAT) : 1 / dir[i];
    m_signs[0] = m_rayDirectionInverse[0] < 0;
    m_signs[1] = m_rayDirectionInverse[1] < 0;
    m_signs[2] = m_rayDirectionInverse[2] < 0;
    m_lambda_max = dir.dot(to - from);
  }
  // Candidates do not come nearest first, so the search goes on after a hit.
  bool process(const btBroadphaseProxy* proxy) override {
    test_(static_cast<btCollisionObject*>(proxy->m_clientObject));
    return true;
  }
  std::function<void(btCollisionObject*)> test_;
};

}  // namespace

// `direction` may have any length: (0, 0, 4) with a maxDistance of 10 reaches 10 units, not 40.
// `hit` is written only when the result is true.
bool PhysicsWorld::Raycast(const Vector3& origin, const Vector3& direction, float maxDistance,
                           RaycastHit& hit, const RayFilter& filter) {
  // NaN needs its own test, as it compares false with 0. Infinity passes and is cut to
  // kMaxRayLength below.
  if (!IsFinite(origin) || !IsFinite(direction) || std::isnan(maxDistance) || maxDistance < 0) return false;
  float length = Magnitude(direction);
  if (length < 1e-6f) return false;
  // Registration and setters only mark what has changed; the ray must meet the flushed state.
  Flush();
  Vector3 dir = direction / length;
  float reach = std::min(maxDistance, kMaxRayLength);
  float best = reach;
  const ColliderProxy* bestCollider = nullptr;
  Vector3 bestNormal(0, 1, 0);
  // An ignored body that is not registered has no proxy, and then nothing is left out.
  const BodyProxy* ignore = filter.ignoreBody ? filter.ignoreBody->proxy_ : nullptr;

  // Takes the ray into the shape's space instead of moving the shape. The pose has no scale, so
  // the direction keeps length 1 and t is a world distance. `best` is also the limit for the next
  // shape, so the reach shrinks with each hit.
  auto test = [&](const ColliderProxy& c, const btTransform& pose) {
    if (c.trigger && filter.triggers == QueryTriggers::Ignore) return;
    if (ignore && c.body == ignore) return;
    btTransform inv = pose.inverse();
    Vector3 localOrigin = FromBt(inv * ToBt(origin));
    Vector3 localDir = FromBt(inv.getBasis() * ToBt(dir));
    float t;
    Vector3 n;
    if (!detail::RayShape(c.scaled, localOrigin, localDir, best, t, n)) return;
    // At equal distance the shape tested first stays. The first hit is taken even at exactly the
    // full reach.
    if (bestCollider && t >= best) return;
    best = t;
    bestCollider = &c;
    bestNormal = FromBt(pose.getBasis() * ToBt(n));
  };
  RayCandidates candidates(ToBt(origin), ToBt(origin + dir * reach), [&](btCollisionObject* o) {
    if (o->getUserIndex() == detail::kTagCollider) {
      const auto* c = static_cast<const ColliderProxy*>(o->getUserPointer());
      test(*c, o->getWorldTransform());
    } else if (o->getUserIndex() == detail::kTagBody) {
      const auto* b = static_cast<const BodyProxy*>(o->getUserPointer());
      // A body's solids are placed relative to it, so each pose is the body's times the local one.
      for (const ColliderProxy* c : b->solids) test(*c, o->getWorldTransform() * c->local);
    }
  });
  broadphase_->rayTest(ToBt(origin), ToBt(origin + dir * reach), candidates);
  if (!bestCollider) return false;
  hit.collider = bestCollider->collider;
  hit.rigidbody = bestCollider->body ? bestCollider->body->rigidbody : nullptr;
  hit.object = &bestCollider->collider->object();
  hit.distance = best;
  hit.point = origin + dir * best;
  hit.normal = Normalized(bestNormal);
  return true;
}

}  // namespace scramble
