// Poses between the objects and Bullet: moved objects into Bullet before a step, bodies' poses
// back onto their objects after it.

#include "runtime/physics/PhysicsWorld.h"

#include "runtime/physics/BulletMath.h"

#include <algorithm>

namespace scramble {

using detail::BodyProxy;
using detail::ColliderProxy;

namespace {

bool SamePose(const Vector3& p, const Quaternion& q, const Vector3& p2, const Quaternion& q2) {
  return p == p2 && q == q2;
}

}  // namespace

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

}  // namespace scramble
