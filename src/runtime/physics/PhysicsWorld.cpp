#include "runtime/physics/PhysicsWorld.h"

#include "runtime/physics/BulletMath.h"
#include "runtime/physics/CheckedSetting.h"
#include "runtime/physics/ShapeQueries.h"

#include <BulletCollision/CollisionDispatch/btSphereBoxCollisionAlgorithm.h>

#include <algorithm>
#include <cmath>

namespace scramble {

using detail::BodyProxy;
using detail::ColliderProxy;

namespace {

// Longest ray we trace; "infinite" rays stop here.
constexpr float kMaxRayLength = 1e5f;
// A solid pair counts as touching up to this gap (Bullet keeps points a little beyond it).
constexpr float kContactOffset = 0.01f;
// How many of its last moves a moving proxy's broadphase box reaches ahead.
constexpr float kStandInLookahead = 8;
constexpr float kBodyLookahead = 4;

Vector3 LinearFactor(RigidbodyConstraints c) {
  return Vector3(HasAny(c, RigidbodyConstraints::FreezePositionX) ? 0.f : 1.f,
                 HasAny(c, RigidbodyConstraints::FreezePositionY) ? 0.f : 1.f,
                 HasAny(c, RigidbodyConstraints::FreezePositionZ) ? 0.f : 1.f);
}
Vector3 AngularFactor(RigidbodyConstraints c) {
  return Vector3(HasAny(c, RigidbodyConstraints::FreezeRotationX) ? 0.f : 1.f,
                 HasAny(c, RigidbodyConstraints::FreezeRotationY) ? 0.f : 1.f,
                 HasAny(c, RigidbodyConstraints::FreezeRotationZ) ? 0.f : 1.f);
}

// Our drag is a rate per second (v' = -drag v); Bullet's damping is the fraction lost per second.
float BulletDamping(float drag) { return std::clamp(1.0f - std::exp(-std::max(0.0f, drag)), 0.0f, 1.0f); }

bool SamePose(const Vector3& p, const Quaternion& q, const Vector3& p2, const Quaternion& q2) {
  return p == p2 && q == q2;
}

// Broadphase candidates for a ray, tested exactly against our primitive shapes.
struct RayCandidates : btBroadphaseRayCallback {
  RayCandidates(const btVector3& from, const btVector3& to, std::function<void(btCollisionObject*)> test)
      : test_(std::move(test)) {
    btVector3 dir = (to - from).normalized();
    for (int i = 0; i < 3; ++i) m_rayDirectionInverse[i] = dir[i] == 0 ? btScalar(BT_LARGE_FLOAT) : 1 / dir[i];
    m_signs[0] = m_rayDirectionInverse[0] < 0;
    m_signs[1] = m_rayDirectionInverse[1] < 0;
    m_signs[2] = m_rayDirectionInverse[2] < 0;
    m_lambda_max = dir.dot(to - from);
  }
  bool process(const btBroadphaseProxy* proxy) override {
    test_(static_cast<btCollisionObject*>(proxy->m_clientObject));
    return true;
  }
  std::function<void(btCollisionObject*)> test_;
};

/// Bullet's default pools hold 4096 manifolds and 4096 pair algorithms (4.4 MB a world). Now
/// that remote copies touch only bodies, a peer's world holds 76 manifolds at the most in whole
/// 30-player matches (a fruit round); beyond the pools Bullet takes from the heap.
btDefaultCollisionConstructionInfo PoolSizes() {
  btDefaultCollisionConstructionInfo info;
  info.m_defaultMaxPersistentManifoldPoolSize = 128;
  info.m_defaultMaxCollisionAlgorithmPoolSize = 128;
  return info;
}

}  // namespace

namespace detail {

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

}  // namespace detail

PhysicsWorld::PhysicsWorld(World& world)
    : world_(world),
      config_(std::make_unique<btDefaultCollisionConfiguration>(PoolSizes())),
      dispatcher_(std::make_unique<btCollisionDispatcher>(config_.get())),
      broadphase_(std::make_unique<detail::Broadphase>()),
      solver_(std::make_unique<btSequentialImpulseConstraintSolver>()),
      dynamics_(std::make_unique<detail::StepWorld>(dispatcher_.get(), broadphase_.get(), solver_.get(),
                                                    config_.get())),
      stepWorld_(static_cast<detail::StepWorld*>(dynamics_.get())) {
  // A sphere against a box is met in closed form, one point, instead of by Bullet's general
  // convex test (its default leaves the closed form out): fruit rolling over floors is most of
  // the narrow phase of a fruit round.
  sphereBox_ = std::make_unique<btSphereBoxCollisionAlgorithm::CreateFunc>();
  boxSphere_ = std::make_unique<btSphereBoxCollisionAlgorithm::CreateFunc>();
  boxSphere_->m_swapped = true;
  dispatcher_->registerCollisionCreateFunc(SPHERE_SHAPE_PROXYTYPE, BOX_SHAPE_PROXYTYPE, sphereBox_.get());
  dispatcher_->registerCollisionCreateFunc(BOX_SHAPE_PROXYTYPE, SPHERE_SHAPE_PROXYTYPE, boxSphere_.get());
  // The solver stops iterating once its corrections have settled (the sum of their squares
  // under 1e-7: about 3e-4 newton-seconds) instead of always running all ten rounds: a
  // body resting on a floor settles in one or two.
  dynamics_->getSolverInfo().m_leastSquaresResidualThreshold = 1e-7f;
  dynamics_->setGravity(ToBt(gravity_));
  // A stand-in's box reaches eight of its last moves ahead: it pairs only with the few bodies
  // of the world, and a walking player is put back into the broadphase every few steps instead
  // of every step. Everything else that moves (bodies, and colliders and triggers that scripts
  // move) reaches four.
  broadphase_->SetLookahead(detail::kGroupStandIn, kStandInLookahead);
  for (int group : {detail::kGroupStatic, detail::kGroupDynamic, detail::kGroupKinematic, detail::kGroupStaticTrigger,
                    detail::kGroupBodyTrigger}) {
    broadphase_->SetLookahead(group, kBodyLookahead);
  }
  // Static colliders are kept asleep; we update their bounds ourselves when they move.
  dynamics_->setForceUpdateAllAabbs(false);
}

PhysicsWorld::~PhysicsWorld() {
  tracker_.Clear();
  // Components normally leave first (the world destroys objects before services); detach any
  // that did not so that they do not point at freed records.
  for (auto& b : bodies_) {
    if (b->inWorld) dynamics_->removeRigidBody(b->body.get());
    if (b->rigidbody) b->rigidbody->proxy_ = nullptr;
  }
  for (auto& c : colliders_) {
    if (c->object) dynamics_->removeCollisionObject(c->object.get());
    if (c->collider) {
      auto watch = onObject_.find(&c->collider->object());
      if (watch != onObject_.end()) c->collider->object().UnwatchPose(*watch->second);
      c->collider->proxy_ = nullptr;
    }
  }
}

// --- registration ---------------------------------------------------------------------------

void PhysicsWorld::Register(Collider& collider) {
  if (collider.proxy_) {
    Invalidate(collider);
    return;
  }
  auto p = std::make_unique<ColliderProxy>();
  p->collider = &collider;
  p->owner = &collider.object();
  p->id = nextId_++;
  p->slot = colliders_.size();
  collider.proxy_ = p.get();
  std::unique_ptr<ObjectWatch>& watch = onObject_[&collider.object()];
  if (!watch) {
    watch = std::make_unique<ObjectWatch>();
    watch->physics = this;
  }
  p->nextOnObject = watch->colliders;
  watch->colliders = p.get();
  collider.object().WatchPose(*watch);
  colliders_.push_back(std::move(p));
  dirty_ = true;
}

void PhysicsWorld::Unregister(Collider& collider, bool notify) {
  ColliderProxy* p = collider.proxy_;
  if (!p) return;
  UnbuildCollider(*p);
  std::uint32_t id = p->id;
  std::size_t slot = p->slot;
  collider.proxy_ = nullptr;
  if (p->queued) RemoveFromList(stale_, p);
  auto watch = onObject_.find(&collider.object());
  if (watch != onObject_.end()) {
    for (ColliderProxy** link = &watch->second->colliders; *link; link = &(*link)->nextOnObject) {
      if (*link == p) {
        *link = p->nextOnObject;
        break;
      }
    }
    collider.object().UnwatchPose(*watch->second);
    if (!watch->second->colliders) onObject_.erase(watch);
  }
  if (slot + 1 != colliders_.size()) {
    colliders_[slot] = std::move(colliders_.back());
    colliders_[slot]->slot = slot;
  }
  colliders_.pop_back();
  // Last, because the exit calls may run any game code, including more registrations.
  tracker_.Remove(id, notify);
}

void PhysicsWorld::Invalidate(Collider& collider) {
  if (!collider.proxy_) return;
  collider.proxy_->dirty = true;
  dirty_ = true;
}

void PhysicsWorld::Register(Rigidbody& body) {
  if (body.proxy_) {
    Invalidate(body);
    return;
  }
  auto b = std::make_unique<BodyProxy>();
  b->rigidbody = &body;
  b->owner = &body.object();
  b->id = nextId_++;
  b->slot = bodies_.size();
  b->pending = true;  // forces given while it was not in the world
  body.proxy_ = b.get();
  bodies_.push_back(std::move(b));
  // Colliders below that were static (or belonged to an outer body) now belong to this one.
  MarkSubtreeColliders(body.object());
  dirty_ = true;
}

void PhysicsWorld::Unregister(Rigidbody& body) {
  BodyProxy* b = body.proxy_;
  if (!b) return;
  // Its colliders become static (or join an outer body) at the next flush.
  std::vector<ColliderProxy*> attached = b->solids;
  attached.insert(attached.end(), b->triggers.begin(), b->triggers.end());
  for (ColliderProxy* c : attached) {
    UnbuildCollider(*c);
    c->dirty = true;
  }
  if (b->inWorld) dynamics_->removeRigidBody(b->body.get());
  moversChanged_ = true;
  std::size_t slot = b->slot;
  body.proxy_ = nullptr;
  if (slot + 1 != bodies_.size()) {
    bodies_[slot] = std::move(bodies_.back());
    bodies_[slot]->slot = slot;
  }
  bodies_.pop_back();
  dirty_ = true;
}

void PhysicsWorld::Invalidate(Rigidbody& body) {
  if (!body.proxy_) return;
  body.proxy_->dirty = true;
  dirty_ = true;
}

void PhysicsWorld::MarkPending(Rigidbody& body) {
  if (!body.proxy_) return;
  body.proxy_->pending = true;
  dirty_ = true;
}

void PhysicsWorld::MarkSubtreeColliders(Object& root) {
  for (Collider* c : root.GetComponentsInChildren<Collider>(true)) {
    if (c->proxy_) c->proxy_->dirty = true;
  }
}

BodyProxy* PhysicsWorld::FindBodyFor(const Collider& collider) const {
  for (const Object* o = &collider.object(); o; o = o->parent()) {
    for (Rigidbody* rb : o->GetComponents<Rigidbody>()) {
      if (rb->proxy_) return rb->proxy_;
    }
  }
  return nullptr;
}

// --- building -------------------------------------------------------------------------------

void PhysicsWorld::Flush() {
  if (!dirty_ || flushing_) return;
  flushing_ = true;
  dirty_ = false;
  for (std::size_t i = 0; i < colliders_.size(); ++i) {
    ColliderProxy& p = *colliders_[i];
    if (!p.dirty) continue;
    UnbuildCollider(p);
    BuildCollider(p);
  }
  for (auto& b : bodies_) {
    if (b->dirty) RebuildBody(*b);
  }
  for (auto& b : bodies_) {
    if (b->pending) ApplyPending(*b);
  }
  flushing_ = false;
}

btTransform PhysicsWorld::ColliderWorldPose(const ColliderProxy& p) const {
  const Object& o = p.collider->object();
  Quaternion rot = o.rotation();
  Vector3 pos = o.position() + rot * (p.collider->center() * o.lossyScale());
  return ToBt(pos, rot);
}

btTransform PhysicsWorld::LocalPoseInBody(const ColliderProxy& p, const BodyProxy& b) const {
  const Object& bodyObject = b.rigidbody->object();
  const Object& o = p.collider->object();
  // Exact for the usual case, so that a centred collider is recognised as such.
  if (&o == &bodyObject) return btTransform(btQuaternion::getIdentity(), ToBt(p.collider->center() * o.lossyScale()));
  btTransform bodyPose = ToBt(bodyObject.position(), bodyObject.rotation());
  return bodyPose.inverse() * ColliderWorldPose(p);
}

void PhysicsWorld::UnbuildCollider(ColliderProxy& p) {
  if (!p.built) return;
  moversChanged_ = true;
  if (p.object) {
    dynamics_->removeCollisionObject(p.object.get());
    p.object.reset();
  }
  if (p.body) {
    BodyProxy& b = *p.body;
    if (b.direct && b.inWorld) {
      // The body uses this very shape: out of the world until its rebuild, since Bullet's
      // cached pair algorithms depend on the kind of shape.
      dynamics_->removeRigidBody(b.body.get());
      b.inWorld = false;
    }
    if (b.direct && b.body) b.body->setCollisionShape(b.compound.get());
    b.direct = false;
    if (p.childIndex >= 0 && b.compound) {
      // Out of the compound now: the shape is freed below, before the body's rebuild.
      b.compound->removeChildShape(p.shape.get());
      if (b.inWorld) dynamics_->updateSingleAabb(b.body.get());
    }
    RemoveFromList(b.solids, &p);
    RemoveFromList(b.triggers, &p);
    b.dirty = true;
    dirty_ = true;
  }
  p.childIndex = -1;
  p.body = nullptr;
  p.shape.reset();
  p.built = false;
}

void PhysicsWorld::RemoveFromList(std::vector<ColliderProxy*>& list, ColliderProxy* p) {
  list.erase(std::remove(list.begin(), list.end(), p), list.end());
}

void PhysicsWorld::BuildCollider(ColliderProxy& p) {
  moversChanged_ = true;
  Collider& c = *p.collider;
  const Object& o = c.object();
  p.dirty = false;
  p.built = true;
  p.trigger = c.isTrigger();
  p.body = FindBodyFor(c);
  p.scale = o.lossyScale();
  p.scaled = detail::ScaledShape(c.DescribeShape(), p.scale);
  p.shape = detail::MakeShape(p.scaled);
  p.shape->setUserPointer(&p);

  if (p.body && !p.trigger) {
    p.body->solids.push_back(&p);
    p.body->dirty = true;
    return;
  }
  // Static colliders and triggers are collision objects of their own.
  p.object = std::make_unique<btCollisionObject>();
  p.object->setCollisionShape(p.shape.get());
  p.object->setWorldTransform(ColliderWorldPose(p));
  p.object->setUserIndex(detail::kTagCollider);
  p.object->setUserPointer(&p);
  p.object->setFriction(c.friction());
  p.object->setRestitution(c.bounciness());
  p.objectPosition = o.position();
  p.objectRotation = o.rotation();
  p.poseStamp = o.poseStamp();
  int flags = p.trigger ? btCollisionObject::CF_NO_CONTACT_RESPONSE : 0;
  if (p.body) {
    // A trigger riding on a body: moves with it, pairs with everything but its own body.
    p.object->setCollisionFlags(flags | btCollisionObject::CF_KINEMATIC_OBJECT);
    p.object->forceActivationState(DISABLE_DEACTIVATION);
    if (p.body->body) p.object->setIgnoreCollisionCheck(p.body->body.get(), true);
    p.body->triggers.push_back(&p);
    dynamics_->addCollisionObject(p.object.get(), detail::kGroupBodyTrigger, detail::kMaskBodyTrigger);
  } else {
    p.object->setCollisionFlags(flags | btCollisionObject::CF_STATIC_OBJECT);
    if (p.trigger) {
      dynamics_->addCollisionObject(p.object.get(), detail::kGroupStaticTrigger, detail::kMaskStaticTrigger);
    } else {
      dynamics_->addCollisionObject(p.object.get(), detail::kGroupStatic, detail::kMaskStatic);
    }
    p.object->forceActivationState(ISLAND_SLEEPING);
    ++staticsSinceBalance_;
    stepsSinceStaticBuild_ = 0;
  }
}

void PhysicsWorld::RebuildBody(BodyProxy& b) {
  moversChanged_ = true;
  Rigidbody& rb = *b.rigidbody;
  const Object& o = rb.object();
  b.dirty = false;
  if (b.inWorld) {
    dynamics_->removeRigidBody(b.body.get());
    b.inWorld = false;
  }
  auto compound = std::make_unique<btCompoundShape>(true, static_cast<int>(b.solids.size()));
  for (std::size_t i = 0; i < b.solids.size(); ++i) {
    ColliderProxy& c = *b.solids[i];
    c.childIndex = static_cast<int>(i);
    c.local = LocalPoseInBody(c, b);
    compound->addChildShape(c.local, c.shape.get());
  }

  // One centred collider: the body uses its shape directly, which spares Bullet the compound's
  // indirection in every pair.
  b.direct = b.solids.size() == 1 && b.solids[0]->local.getOrigin().isZero() &&
             b.solids[0]->local.getRotation() == btQuaternion::getIdentity();
  btCollisionShape* shape = b.direct ? b.solids[0]->shape.get() : compound.get();
  bool fresh = !b.body;
  if (fresh) {
    btRigidBody::btRigidBodyConstructionInfo info(rb.mass_, nullptr, shape);
    b.body = std::make_unique<btRigidBody>(info);
    b.body->setWorldTransform(ToBt(o.position(), o.rotation()));
    b.body->setInterpolationWorldTransform(b.body->getWorldTransform());
    b.writtenPosition = o.position();
    b.writtenRotation = o.rotation();
    b.writtenStamp = o.poseStamp();
  } else {
    b.body->setCollisionShape(shape);
  }
  b.compound = std::move(compound);
  btRigidBody& body = *b.body;
  body.setUserIndex(detail::kTagBody);
  body.setUserPointer(&b);

  // Mass and inertia. One child: its exact inertia about the body's origin is close enough to
  // its own (offsets are small); several: Bullet's bounding-box estimate.
  int flags = body.getCollisionFlags() & ~btCollisionObject::CF_KINEMATIC_OBJECT;
  if (rb.kinematic_) {
    body.setMassProps(0, btVector3(0, 0, 0));
    // setMassProps(0) marks the body static; a kinematic one must stay in the moving set.
    body.setCollisionFlags((flags & ~btCollisionObject::CF_STATIC_OBJECT) |
                           btCollisionObject::CF_KINEMATIC_OBJECT);
  } else {
    body.setCollisionFlags(flags);
    btVector3 inertia(0, 0, 0);
    if (b.solids.size() == 1) {
      b.solids[0]->shape->calculateLocalInertia(rb.mass_, inertia);
    } else if (!b.solids.empty()) {
      b.compound->calculateLocalInertia(rb.mass_, inertia);
    }
    if (inertia.length2() <= 0) inertia = btVector3(1, 1, 1) * (rb.mass_ / 6);  // no shape: a unit cube
    body.setMassProps(rb.mass_, inertia);
  }
  body.updateInertiaTensor();

  Vector3 lin = LinearFactor(rb.constraints_), ang = AngularFactor(rb.constraints_);
  body.setLinearFactor(ToBt(lin));
  body.setAngularFactor(ToBt(ang));
  body.setDamping(BulletDamping(rb.drag_), BulletDamping(rb.angularDrag_));
  // The gyroscopic term is zero for a body that cannot turn or whose inertia is the same about
  // every axis (spheres: most dynamic bodies of a round); Bullet would still work it out each
  // step for each of them.
  int bodyFlags = body.getFlags() | BT_DISABLE_WORLD_GRAVITY;
  btVector3 inertia = body.getLocalInertia();
  bool turns = ang.x != 0 || ang.y != 0 || ang.z != 0;
  bool gyroscopic = turns && !(inertia.x() == inertia.y() && inertia.y() == inertia.z());
  bodyFlags = gyroscopic ? (bodyFlags | BT_ENABLE_GYROSCOPIC_FORCE_IMPLICIT_BODY)
                         : (bodyFlags & ~BT_ENABLE_GYROSCOPIC_FORCE_IMPLICIT_BODY);
  body.setFlags(bodyFlags);
  if (fresh) {
    body.setLinearVelocity(ToBt(rb.pendingVelocity_));
    body.setAngularVelocity(ToBt(rb.pendingAngularVelocity_));
  }
  if (rb.kinematic_) {
    body.setLinearVelocity(btVector3(0, 0, 0));
    body.setAngularVelocity(btVector3(0, 0, 0));
  } else {
    body.setLinearVelocity(body.getLinearVelocity() * ToBt(lin));
    body.setAngularVelocity(body.getAngularVelocity() * ToBt(ang));
  }

  const Collider* material = b.solids.empty() ? nullptr : b.solids[0]->collider;
  body.setFriction(material ? material->friction() : 0.6f);
  body.setRestitution(material ? material->bounciness() : 0.0f);

  // Fast small bodies sweep against the world instead of tunnelling through thin floors.
  float smallest = kInfinity;
  for (ColliderProxy* c : b.solids) smallest = std::min(smallest, detail::SmallestHalfExtent(c->scaled));
  if (!rb.kinematic_ && smallest < kInfinity) {
    body.setCcdMotionThreshold(smallest);
    body.setCcdSweptSphereRadius(smallest * 0.8f);
  } else {
    body.setCcdMotionThreshold(0);
  }

  if (rb.standIn_) {
    dynamics_->addRigidBody(&body, detail::kGroupStandIn, detail::kMaskStandIn);
  } else if (rb.kinematic_) {
    dynamics_->addRigidBody(&body, detail::kGroupKinematic, detail::kMaskKinematic);
  } else {
    dynamics_->addRigidBody(&body, detail::kGroupDynamic, detail::kMaskDynamic);
  }
  body.setGravity(rb.useGravity_ && !rb.kinematic_ ? ToBt(gravity_) : btVector3(0, 0, 0));
  body.forceActivationState(DISABLE_DEACTIVATION);
  b.inWorld = true;
  for (ColliderProxy* t : b.triggers) t->object->setIgnoreCollisionCheck(&body, true);
}

void PhysicsWorld::ApplyPending(BodyProxy& b) {
  b.pending = false;
  Rigidbody& rb = *b.rigidbody;
  btRigidBody& body = *b.body;
  if (!rb.kinematic_) {
    btVector3 lin = body.getLinearFactor(), ang = body.getAngularFactor();
    float invMass = body.getInvMass();
    btVector3 dv = ToBt(rb.pendingImpulse_) * invMass;
    body.setLinearVelocity(body.getLinearVelocity() + dv * lin);
    btVector3 dw = body.getInvInertiaTensorWorld() * ToBt(rb.pendingTorqueImpulse_);
    body.setAngularVelocity(body.getAngularVelocity() + dw * ang);
    body.applyCentralForce(ToBt(rb.pendingForce_));
    body.applyTorque(ToBt(rb.pendingTorque_));
  }
  rb.pendingImpulse_ = rb.pendingTorqueImpulse_ = rb.pendingForce_ = rb.pendingTorque_ = Vector3(0);
  // Moves are read by the step itself; a query between now and then sees the old pose.
  if (rb.hasMovePosition_ || rb.hasMoveRotation_) b.pending = true;
}

void PhysicsWorld::SetGravity(const Vector3& gravity) {
  if (!detail::SetChecked(world_, gravity_, gravity, "Physics::SetGravity", "gravity")) return;
  dynamics_->setGravity(ToBt(gravity));
  for (auto& b : bodies_) {
    if (b->body && b->rigidbody->useGravity_ && !b->rigidbody->kinematic_) b->body->setGravity(ToBt(gravity));
  }
}

btRigidBody* PhysicsWorld::BulletBody(const Rigidbody& body) {
  BodyProxy* b = body.proxy_;
  return b && b->inWorld ? b->body.get() : nullptr;
}

// --- the step -------------------------------------------------------------------------------

void PhysicsWorld::OnFixedStep(float dt) {
  if (!(dt > 0)) return;
  Flush();
  SyncBeforeStep();
  Flush();  // scale changes found while synchronising
  ListMovers();
  dynamics_->stepSimulation(dt, 0);
  ++steps_;
  BalanceStaticTree();
  SyncAfterStep();
  CollectContacts();
  tracker_.End();
}

void PhysicsWorld::ListMovers() {
  if (!moversChanged_) return;
  moversChanged_ = false;
  std::vector<btCollisionObject*>& movers = stepWorld_->movers;
  movers.clear();
  for (auto& b : bodies_) {
    if (b->inWorld) movers.push_back(b->body.get());
    for (ColliderProxy* t : b->triggers) {
      if (t->object) movers.push_back(t->object.get());
    }
  }
}

void PhysicsWorld::BalanceStaticTree() {
  // The broadphase moves a collider that stayed put for a step into its tree of resting
  // proxies, one insertion at a time; a map's floor of a thousand plates inserted in order
  // makes that tree three times as deep as it need be, and every ray, probe and moving body
  // walks it. Once a batch of new static colliders has settled there, the tree is rebuilt.
  if (staticsSinceBalance_ == 0 || ++stepsSinceStaticBuild_ < kStaticSettleSteps) return;
  if (staticsSinceBalance_ >= kStaticBalanceBatch) broadphase_->m_sets[1].optimizeTopDown();
  staticsSinceBalance_ = 0;
}

void PhysicsWorld::ObjectWatch::PoseStale(Object& object) {
  for (ColliderProxy* p = colliders; p; p = p->nextOnObject) {
    if (!p->built || p->queued) continue;
    // The step writing a body's pose back to its object: the body's colliders on that object
    // have nothing to bring up to date (the pose is read back at once, so a later change by a
    // script is told again).
    if (&object == physics->writing_ && p->body) continue;
    p->queued = true;
    physics->stale_.push_back(p);
  }
}

void PhysicsWorld::SyncBeforeStep() {
  // Only colliders whose object moved since they were last read, in registration-list order.
  staleScratch_.swap(stale_);
  std::sort(staleScratch_.begin(), staleScratch_.end(),
            [](const ColliderProxy* a, const ColliderProxy* b) { return a->slot < b->slot; });
  for (ColliderProxy* up : staleScratch_) {
    ColliderProxy& p = *up;
    p.queued = false;
    if (!p.built) continue;
    const Object& o = *p.owner;
    // Unchanged stamp: the object has not moved, turned or been scaled since it was last read.
    if (o.poseStamp() == p.poseStamp) continue;
    Vector3 scale = o.lossyScale();
    if (scale != p.scale) {
      p.dirty = true;
      dirty_ = true;
      continue;
    }
    p.poseStamp = o.poseStamp();
    if (!p.object) continue;
    Vector3 pos = o.position();
    Quaternion rot = o.rotation();
    if (SamePose(pos, rot, p.objectPosition, p.objectRotation)) continue;
    p.objectPosition = pos;
    p.objectRotation = rot;
    p.object->setWorldTransform(ToBt(pos + rot * (p.collider->center() * scale), rot));
    dynamics_->updateSingleAabb(p.object.get());
  }
  staleScratch_.clear();

  for (auto& up : bodies_) {
    BodyProxy& b = *up;
    if (!b.inWorld) continue;
    Rigidbody& rb = *b.rigidbody;
    btRigidBody& body = *b.body;
    const Object& o = *b.owner;
    Vector3 pos = o.position();
    Quaternion rot = o.rotation();
    // Unchanged stamp: the object still holds the pose this world left it in.
    bool scripted = o.poseStamp() != b.writtenStamp && !SamePose(pos, rot, b.writtenPosition, b.writtenRotation);
    Vector3 target = rb.hasMovePosition_ ? rb.movePosition_ : pos;
    Quaternion targetRot = rb.hasMoveRotation_ ? rb.moveRotation_ : rot;
    if (rb.kinematic_) {
      // Bullet derives a kinematic body's velocity from where it was to where it is now.
      if (scripted || rb.hasMovePosition_ || rb.hasMoveRotation_) {
        body.setWorldTransform(ToBt(target, targetRot));
        b.writtenPosition = target;
        b.writtenRotation = targetRot;
      }
    } else if (scripted || rb.hasMovePosition_ || rb.hasMoveRotation_) {
      // Its broadphase box follows in the step (bodies are never put to sleep).
      body.setWorldTransform(ToBt(target, targetRot));
      body.setInterpolationWorldTransform(body.getWorldTransform());
    }
    // Colliders on child objects that a script moved relative to the body.
    bool moved = false;
    for (ColliderProxy* c : b.solids) {
      if (c->owner == &o) continue;
      btTransform local = LocalPoseInBody(*c, b);
      if (local == c->local) continue;
      if (b.direct) {
        b.dirty = true;  // no longer centred: back to a compound at the flush below
        dirty_ = true;
        continue;
      }
      c->local = local;
      b.compound->updateChildTransform(c->childIndex, local, false);
      moved = true;
    }
    if (moved) b.compound->recalculateLocalAabb();
    b.contactVelocity = FromBt(body.getLinearVelocity());
  }
}

void PhysicsWorld::SyncAfterStep() {
  for (auto& up : bodies_) {
    BodyProxy& b = *up;
    if (!b.inWorld) continue;
    Rigidbody& rb = *b.rigidbody;
    Object& o = *b.owner;
    if (!rb.kinematic_) {
      const btTransform& t = b.body->getWorldTransform();
      writing_ = &o;
      o.SetPositionAndRotation(FromBt(t.getOrigin()), FromBt(t.getRotation()));
      writing_ = nullptr;
    } else {
      if (rb.hasMovePosition_ || rb.hasMoveRotation_) o.SetPositionAndRotation(b.writtenPosition, b.writtenRotation);
      b.contactVelocity = FromBt(b.body->getLinearVelocity());
    }
    rb.hasMovePosition_ = rb.hasMoveRotation_ = false;
    b.pending = false;
    // Read back: a child object's world pose goes through its parent's inverse.
    b.writtenPosition = o.position();
    b.writtenRotation = o.rotation();
    b.writtenStamp = o.poseStamp();
  }
  // Triggers riding on bodies follow them now, so the next step sees them where the body is.
  for (auto& b : bodies_) {
    for (ColliderProxy* t : b->triggers) {
      const Object& o = *t->owner;
      if (o.poseStamp() == t->poseStamp) continue;
      t->poseStamp = o.poseStamp();
      t->objectPosition = o.position();
      t->objectRotation = o.rotation();
      t->object->setWorldTransform(ColliderWorldPose(*t));
      dynamics_->updateSingleAabb(t->object.get());
    }
  }
}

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

Vector3 PhysicsWorld::ContactVelocity(const ColliderProxy& p) const {
  return p.body ? p.body->contactVelocity : Vector3(0);
}

std::span<const BodyProxy::Contact> PhysicsWorld::Contacts(const Rigidbody& body) {
  const BodyProxy* b = body.proxy_;
  if (!b) return {};
  return {b->contacts, static_cast<std::size_t>(b->contactCount)};
}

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
      if (a->body && a->body == b->body) continue;
      bool trigger = a->trigger || b->trigger;
      float distance = pt.getDistance();
      if (trigger) {
        if (distance > 0 || (!a->body && !b->body)) continue;
      } else {
        if (distance > kContactOffset) continue;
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

// --- queries --------------------------------------------------------------------------------

bool PhysicsWorld::Raycast(const Vector3& origin, const Vector3& direction, float maxDistance,
                           RaycastHit& hit, const RayFilter& filter) {
  if (!IsFinite(origin) || !IsFinite(direction) || std::isnan(maxDistance) || maxDistance < 0) return false;
  float length = Magnitude(direction);
  if (length < 1e-6f) return false;
  Flush();
  Vector3 dir = direction / length;
  float reach = std::min(maxDistance, kMaxRayLength);
  float best = reach;
  const ColliderProxy* bestCollider = nullptr;
  Vector3 bestNormal(0, 1, 0);
  const BodyProxy* ignore = filter.ignoreBody ? filter.ignoreBody->proxy_ : nullptr;

  auto test = [&](const ColliderProxy& c, const btTransform& pose) {
    if (c.trigger && filter.triggers == QueryTriggers::Ignore) return;
    if (ignore && c.body == ignore) return;
    btTransform inv = pose.inverse();
    Vector3 localOrigin = FromBt(inv * ToBt(origin));
    Vector3 localDir = FromBt(inv.getBasis() * ToBt(dir));
    float t;
    Vector3 n;
    if (!detail::RayShape(c.scaled, localOrigin, localDir, best, t, n)) return;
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
