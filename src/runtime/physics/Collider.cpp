/*
 * Ties a collider's enabled state to its registration in the physics world and passes setting
 * changes on to it. While registered it has a proxy_; changes only mark that proxy dirty, and the
 * shape is rebuilt at the world's next flush.
 */
#include "platform/physics/Collider.h"

#include "runtime/physics/CheckedSetting.h"
#include "runtime/physics/PhysicsWorld.h"

namespace scramble {

Collider::~Collider() {
  // Normally OnDisable has already taken it out; this only guards odd teardown orders, and must
  // not call game code from a half-destroyed collider.
  if (proxy_) {
    // With no current world or no physics service there is nothing left to leave.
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
  // Without a proxy nothing is lost: the stored values are read when the collider is next built.
  if (proxy_) PhysicsWorld::Of(world()).Invalidate(*this);
}

void Collider::SetTrigger(bool trigger) {
  if (trigger == isTrigger_) return;
  isTrigger_ = trigger;
  ShapeChanged();
}

void Collider::SetCenter(const Vector3& center) {
  if (detail::SetChecked(world(), center_, center, "Collider.SetCenter", "the centre")) ShapeChanged();
}

void Collider::SetFriction(float friction) {
  if (detail::SetChecked(world(), friction_, friction, detail::kZeroOrMore, "Collider.SetFriction", "friction")) {
    ShapeChanged();
  }
}

void Collider::SetBounciness(float bounciness) {
  if (detail::SetChecked(world(), bounciness_, bounciness, detail::kZeroOrMore, "Collider.SetBounciness",
                         "bounciness")) {
    ShapeChanged();
  }
}

// The body is found when the collider is built, so this is null for a static collider and also
// between registration and the next flush.
Rigidbody* Collider::attachedRigidbody() const {
  return proxy_ && proxy_->body ? proxy_->body->rigidbody : nullptr;
}

}  // namespace scramble
