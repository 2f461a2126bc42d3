#pragma once
/// `Rigidbody`: puts its object under the control of the physics world.
///
/// The body's shape is made of the colliders on its object and on its children. A dynamic body
/// moves under gravity, forces and contacts, and its object follows it after every step. A
/// kinematic body follows its object (or `MovePosition`): it pushes dynamic bodies and gets
/// pushed by nothing. Writing the object's pose from a script teleports the body at the next
/// step, keeping its velocity.
///
/// Settings may be changed at any time; forces and impulses given before the body's first
/// physics step are kept and applied then. Frozen axes are world axes.

#include "platform/engine.h"

#include <cstdint>

namespace scramble {

class PhysicsWorld;

namespace detail {
struct BodyProxy;
}

enum class RigidbodyConstraints : std::uint8_t {
  None = 0,
  FreezePositionX = 1 << 0,
  FreezePositionY = 1 << 1,
  FreezePositionZ = 1 << 2,
  FreezeRotationX = 1 << 3,
  FreezeRotationY = 1 << 4,
  FreezeRotationZ = 1 << 5,
  FreezePosition = 0b000111,
  FreezeRotation = 0b111000,
  FreezeAll = 0b111111,
};
constexpr RigidbodyConstraints operator|(RigidbodyConstraints a, RigidbodyConstraints b) {
  return RigidbodyConstraints(std::uint8_t(a) | std::uint8_t(b));
}
constexpr bool HasAny(RigidbodyConstraints set, RigidbodyConstraints bits) {
  return (std::uint8_t(set) & std::uint8_t(bits)) != 0;
}

/// How `AddForce` and `AddTorque` read their vector.
enum class ForceMode : std::uint8_t {
  Force,           ///< newtons, over the next step (uses the mass)
  Acceleration,    ///< units/s², over the next step (ignores the mass)
  Impulse,         ///< an instant change of momentum (uses the mass)
  VelocityChange,  ///< an instant change of velocity (ignores the mass)
};

class Rigidbody : public Component {
 public:
  ~Rigidbody() override;

  /// Mass in kilograms; values below 1e-4 (or not finite) are refused with an error line.
  float mass() const { return mass_; }
  void SetMass(float mass);

  bool isKinematic() const { return kinematic_; }
  /// Making a body dynamic also ends its being a stand-in.
  void SetKinematic(bool kinematic);

  /// A stand-in is a kinematic body that shows something moved elsewhere (another peer's
  /// avatar). It touches only bodies, dynamic or kinematic: never static colliders, triggers
  /// that ride on bodies, or other stand-ins. Its contacts with kinematic bodies are reported
  /// (to both sides), which ordinary kinematic pairs are not. Setting it makes the body kinematic.
  bool isStandIn() const { return standIn_; }
  void SetStandIn(bool standIn);

  bool useGravity() const { return useGravity_; }
  void SetUseGravity(bool use);

  RigidbodyConstraints constraints() const { return constraints_; }
  void SetConstraints(RigidbodyConstraints constraints);

  /// Velocity damping per second (0 = none).
  float drag() const { return drag_; }
  void SetDrag(float drag);
  float angularDrag() const { return angularDrag_; }
  void SetAngularDrag(float drag);

  /// World-space velocity in units/s and angular velocity in radians/s.
  Vector3 velocity() const;
  void SetVelocity(const Vector3& velocity);
  Vector3 angularVelocity() const;
  void SetAngularVelocity(const Vector3& velocity);

  /// World-space force or torque. Non-finite vectors are refused with an error line.
  void AddForce(const Vector3& force, ForceMode mode = ForceMode::Force);
  void AddTorque(const Vector3& torque, ForceMode mode = ForceMode::Force);

  /// Moves the body to a world pose during the next step. A kinematic body travels there (and
  /// pushes what is in the way); a dynamic body is put there and keeps its velocity.
  void MovePosition(const Vector3& position);
  void MoveRotation(const Quaternion& rotation);

  /// The body's pose (its object's pose); writing it teleports the body and its object at once.
  Vector3 position() const;
  void SetPosition(const Vector3& position);
  Quaternion rotation() const;
  void SetRotation(const Quaternion& rotation);

  void OnEnable() final;
  void OnDisable() final;

 private:
  friend class PhysicsWorld;

  float mass_ = 1.0f;
  bool kinematic_ = false;
  bool standIn_ = false;
  bool useGravity_ = true;
  RigidbodyConstraints constraints_ = RigidbodyConstraints::None;
  float drag_ = 0.0f;
  float angularDrag_ = 0.05f;

  // Kept until the body exists in the physics world (or until the next step).
  Vector3 pendingVelocity_{0, 0, 0};
  Vector3 pendingAngularVelocity_{0, 0, 0};
  Vector3 pendingImpulse_{0, 0, 0};
  Vector3 pendingTorqueImpulse_{0, 0, 0};
  Vector3 pendingForce_{0, 0, 0};
  Vector3 pendingTorque_{0, 0, 0};
  bool hasMovePosition_ = false;
  bool hasMoveRotation_ = false;
  Vector3 movePosition_{0, 0, 0};
  Quaternion moveRotation_{1, 0, 0, 0};

  detail::BodyProxy* proxy_ = nullptr;  // owned by the physics world while registered
};

}  // namespace scramble
