/*
 * Keeps a body's settings and queued motion on the component and passes changes to the physics
 * world while the body is registered. Settings are stored first, and proxy_ decides whether the
 * world is told, so they can be changed before OnEnable or after OnDisable. Mass, drag and the
 * flags go through Invalidate, forces pile up in pending sums announced by MarkPending, and
 * velocities and poses are also written straight to the Bullet body when there is one. Non-finite
 * vectors are logged and dropped before they touch any state.
 */
#include "platform/physics/Rigidbody.h"

#include "platform/app.h"
#include "runtime/physics/BulletMath.h"
#include "runtime/physics/CheckedSetting.h"
#include "runtime/physics/PhysicsWorld.h"

#include <cmath>

namespace scramble {

namespace {
constexpr detail::Lowest kMinMass{1e-4f, true};

bool CheckFinite(const Vector3& v, const char* what) {
  if (IsFinite(v)) return true;
  Debug::LogError(std::string("Rigidbody.") + what + ": the vector must be finite; it was ignored");
  return false;
}
}  // namespace

// Covers destruction while still registered: the world's record points back at this component and
// must not outlive it. Nothing happens when there is no current world or it has no physics
// service.
Rigidbody::~Rigidbody() {
  if (proxy_) {
    if (auto* physics = World::TryCurrent() ? World::TryCurrent()->FindService<PhysicsWorld>() : nullptr) {
      physics->Unregister(*this);
    }
  }
}

void Rigidbody::OnEnable() { PhysicsWorld::Of(world()).Register(*this); }

void Rigidbody::OnDisable() {
  if (auto* physics = world().FindService<PhysicsWorld>()) physics->Unregister(*this);
}

void Rigidbody::SetMass(float mass) {
  if (!detail::SetChecked(world(), mass_, mass, kMinMass, "Rigidbody.SetMass", "the mass")) return;
  if (proxy_) PhysicsWorld::Of(world()).Invalidate(*this);
}

void Rigidbody::SetKinematic(bool kinematic) {
  if (kinematic == kinematic_) return;
  kinematic_ = kinematic;
  if (!kinematic) standIn_ = false;
  if (proxy_) PhysicsWorld::Of(world()).Invalidate(*this);
}

void Rigidbody::SetStandIn(bool standIn) {
  if (standIn == standIn_ && (!standIn || kinematic_)) return;
  standIn_ = standIn;
  if (standIn) kinematic_ = true;
  if (proxy_) PhysicsWorld::Of(world()).Invalidate(*this);
}

void Rigidbody::SetUseGravity(bool use) {
  if (use == useGravity_) return;
  useGravity_ = use;
  if (proxy_) PhysicsWorld::Of(world()).Invalidate(*this);
}

void Rigidbody::SetConstraints(RigidbodyConstraints constraints) {
  constraints_ = constraints;
  if (proxy_) PhysicsWorld::Of(world()).Invalidate(*this);
}

void Rigidbody::SetDrag(float drag) {
  if (!detail::SetChecked(world(), drag_, drag, detail::kZeroOrMore, "Rigidbody.SetDrag", "drag")) return;
  if (proxy_) PhysicsWorld::Of(world()).Invalidate(*this);
}

void Rigidbody::SetAngularDrag(float drag) {
  if (!detail::SetChecked(world(), angularDrag_, drag, detail::kZeroOrMore, "Rigidbody.SetAngularDrag", "drag")) {
    return;
  }
  if (proxy_) PhysicsWorld::Of(world()).Invalidate(*this);
}

Vector3 Rigidbody::velocity() const {
  if (btRigidBody* b = PhysicsWorld::BulletBody(*this)) return FromBt(b->getLinearVelocity());
  return pendingVelocity_;
}

void Rigidbody::SetVelocity(const Vector3& v) {
  if (!CheckFinite(v, "SetVelocity")) return;
  pendingVelocity_ = v;
  // An axis whose linear factor is 0 gets no velocity: (3, 2, 0) with factor (1, 0, 1) becomes (3,
  // 0, 0). For a kinematic body the value is stored but not given to Bullet.
  if (btRigidBody* b = PhysicsWorld::BulletBody(*this); b && !kinematic_) {
    b->setLinearVelocity(ToBt(v) * b->getLinearFactor());
  }
}

Vector3 Rigidbody::angularVelocity() const {
  if (btRigidBody* b = PhysicsWorld::BulletBody(*this)) return FromBt(b->getAngularVelocity());
  return pendingAngularVelocity_;
}

void Rigidbody::SetAngularVelocity(const Vector3& v) {
  if (!CheckFinite(v, "SetAngularVelocity")) return;
  pendingAngularVelocity_ = v;
  if (btRigidBody* b = PhysicsWorld::BulletBody(*this); b && !kinematic_) {
    b->setAngularVelocity(ToBt(v) * b->getAngularFactor());
  }
}

void Rigidbody::AddForce(const Vector3& force, ForceMode mode) {
  if (!CheckFinite(force, "AddForce")) return;
  // Four modes reduce to two sums, a force and an impulse. The modes that ignore mass are
  // multiplied by it here, so dividing by the mass later gives back the requested change:
  // Acceleration 3 on mass 2 adds 6. The mass is the one at the time of the call.
  switch (mode) {
    case ForceMode::Force: pendingForce_ += force; break;
    case ForceMode::Acceleration: pendingForce_ += force * mass_; break;
    case ForceMode::Impulse: pendingImpulse_ += force; break;
    case ForceMode::VelocityChange: pendingImpulse_ += force * mass_; break;
  }
  if (proxy_) PhysicsWorld::Of(world()).MarkPending(*this);
}

void Rigidbody::AddTorque(const Vector3& torque, ForceMode mode) {
  if (!CheckFinite(torque, "AddTorque")) return;
  switch (mode) {
    case ForceMode::Force: pendingTorque_ += torque; break;
    case ForceMode::Acceleration: pendingTorque_ += torque * mass_; break;
    case ForceMode::Impulse: pendingTorqueImpulse_ += torque; break;
    case ForceMode::VelocityChange: pendingTorqueImpulse_ += torque * mass_; break;
  }
  if (proxy_) PhysicsWorld::Of(world()).MarkPending(*this);
}

void Rigidbody::MovePosition(const Vector3& position) {
  if (!CheckFinite(position, "MovePosition")) return;
  movePosition_ = position;
  hasMovePosition_ = true;
  // Without a queued rotation the target takes the current one, so both halves are filled in; a
  // rotation queued earlier is kept.
  if (!hasMoveRotation_) moveRotation_ = object().rotation();
}

void Rigidbody::MoveRotation(const Quaternion& rotation) {
  // The length bound keeps normalize from dividing by almost zero.
  if (!IsFinite(rotation) || glm::length(rotation) < 1e-6f) {
    Debug::LogError("Rigidbody.MoveRotation: the rotation must be a finite, non-zero quaternion; it was ignored");
    return;
  }
  moveRotation_ = glm::normalize(rotation);
  hasMoveRotation_ = true;
  if (!hasMovePosition_) movePosition_ = object().position();
}

Vector3 Rigidbody::position() const { return object().position(); }
Quaternion Rigidbody::rotation() const { return object().rotation(); }

void Rigidbody::SetPosition(const Vector3& position) {
  if (!CheckFinite(position, "SetPosition")) return;
  object().SetPosition(position);
  if (btRigidBody* b = PhysicsWorld::BulletBody(*this)) {
    // The position is read back from the object, so Bullet gets what the object really holds. The
    // interpolation transform is set too, or Bullet would still interpolate from the old place.
    btTransform t(b->getWorldTransform().getRotation(), ToBt(object().position()));
    b->setWorldTransform(t);
    b->setInterpolationWorldTransform(t);
    // Recorded as the world's own write, so that this pose does not look like a script moving the
    // object.
    proxy_->writtenPosition = object().position();
    // The broadphase box is refreshed now, so the body can be found at its new place before the
    // next step.
    PhysicsWorld::Of(world()).dynamics().updateSingleAabb(b);
  }
}

void Rigidbody::SetRotation(const Quaternion& rotation) {
  if (!IsFinite(rotation) || glm::length(rotation) < 1e-6f) {
    Debug::LogError("Rigidbody.SetRotation: the rotation must be a finite, non-zero quaternion; it was ignored");
    return;
  }
  object().SetRotation(rotation);
  if (btRigidBody* b = PhysicsWorld::BulletBody(*this)) {
    // Only the rotation changes; the origin stays Bullet's own, just as SetPosition keeps Bullet's
    // rotation.
    btTransform t(ToBt(object().rotation()), b->getWorldTransform().getOrigin());
    b->setWorldTransform(t);
    b->setInterpolationWorldTransform(t);
    proxy_->writtenRotation = object().rotation();
    PhysicsWorld::Of(world()).dynamics().updateSingleAabb(b);
  }
}

}  // namespace scramble
