#include "platform/physics/Collider.h"

#include "platform/app.h"
#include "runtime/physics/PhysicsWorld.h"

#include <cmath>

namespace scramble {

Collider::~Collider() {
  // Normally OnDisable has already taken it out; this only guards odd teardown orders, and must
  // not call game code from a half-destroyed collider.
  if (proxy_) {
    if (auto* physics = World::TryCurrent() ? World::TryCurrent()->FindService<PhysicsWorld>() : nullptr) {
      physics->Unregister(*this, false);
    }
  }
}

void Collider::OnEnable() { PhysicsWorld::Of(world()).Register(*this); }

void Collider::OnDisable() {
  if (auto* physics = world().FindService<PhysicsWorld>()) physics->Unregister(*this);
}

void Collider::ShapeChanged() {
  if (proxy_) PhysicsWorld::Of(world()).Invalidate(*this);
}

void Collider::SetTrigger(bool trigger) {
  if (trigger == isTrigger_) return;
  isTrigger_ = trigger;
  ShapeChanged();
}

void Collider::SetCenter(const Vector3& center) {
  if (!(std::isfinite(center.x) && std::isfinite(center.y) && std::isfinite(center.z))) {
    Debug::LogError("Collider.SetCenter: the centre must be finite; the old one was kept");
    return;
  }
  center_ = center;
  ShapeChanged();
}

void Collider::SetFriction(float friction) {
  if (!std::isfinite(friction) || friction < 0) {
    Debug::LogError("Collider.SetFriction: friction must be a finite value of 0 or more; the old one was kept");
    return;
  }
  friction_ = friction;
  ShapeChanged();
}

void Collider::SetBounciness(float bounciness) {
  if (!std::isfinite(bounciness) || bounciness < 0) {
    Debug::LogError("Collider.SetBounciness: bounciness must be a finite value of 0 or more; the old one was kept");
    return;
  }
  bounciness_ = bounciness;
  ShapeChanged();
}

Rigidbody* Collider::attachedRigidbody() const {
  return proxy_ && proxy_->body ? proxy_->body->rigidbody : nullptr;
}

}  // namespace scramble
