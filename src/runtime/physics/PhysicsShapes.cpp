// Building Bullet's shapes, collision objects and bodies from the colliders and rigidbodies.

#include "runtime/physics/PhysicsWorld.h"

#include "runtime/physics/BulletMath.h"
#include "runtime/physics/CheckedSetting.h"
#include "runtime/physics/ShapeQueries.h"

#include <algorithm>
#include <cmath>

namespace scramble {

using detail::BodyProxy;
using detail::ColliderProxy;

namespace {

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

}  // namespace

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
  bodiesChanged_ = true;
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
  bodiesChanged_ = true;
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
  bodiesChanged_ = true;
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

}  // namespace scramble
