#pragma once
/// `WalkerController`: runs a party-game character on its rigid body.
///
/// Every fixed step it probes the ground (GroundSensor), reads its input (WalkerInput), and sets
/// the body's velocity to the steering velocity plus the walker's momentum:
///   - steering: the input turned into the camera's heading (or the world axes without a
///     camera) × `movementSpeed`, along the ground's slope while grounded;
///   - grounded: the feet are kept on the ground (steps up to the sensor's step height are
///     climbed and stepped down), horizontal momentum fades by `groundFriction` units/s²;
///   - sliding: on ground steeper than `slopeLimit` the walker is not grounded and slides down
///     it, and cannot steer up it;
///   - in the air: `gravity` pulls the momentum down and horizontal momentum fades by
///     `airFriction`; a head bump stops the rise;
///   - jumping: a press of the jump key while grounded sets the upward momentum to `jumpSpeed`.
/// `AddMomentum` gives a push (a world-space velocity) that lasts until friction eats it; an
/// upward push lifts the walker off the ground. The body's rotation is frozen; `model`, if set,
/// turns to face the direction of travel.
///
/// Animation values, written every fixed step to the first `Animator` on the walker's object or
/// its children (found once one exists) and readable here: "HorizontalSpeed" and "ForwardSpeed"
/// are the velocity along the model's right and forward axes in units/s, and "IsGrounded" is
/// the grounded state.

#include "platform/engine.h"

namespace scramble {

class Animator;
class CapsuleCollider;
class GroundSensor;
class Rigidbody;
class WalkerAudio;
class WalkerInput;

class WalkerController : public Component {
 public:
  // --- editor-set ---------------------------------------------------------------------------
  float movementSpeed = 7.0f;   ///< units/s at full steering
  float jumpSpeed = 10.0f;      ///< units/s upwards at take-off
  float gravity = 30.0f;        ///< units/s²
  float airFriction = 0.5f;     ///< horizontal momentum lost per second in the air, units/s²
  float groundFriction = 30.0f; ///< horizontal momentum lost per second on the ground, units/s²
  float slopeLimit = 50.0f;     ///< steepest walkable ground, degrees
  float jumpBuffer = 0.1f;      ///< a press this long before landing still jumps, seconds
  float turnSpeed = 900.0f;     ///< how fast `model` turns to the direction of travel, degrees/s
  Ref<Object> cameraTransform;  ///< steering follows its heading; empty: world axes
  Ref<Object> model;            ///< turned to face the direction of travel; may be empty

  // --- state --------------------------------------------------------------------------------
  bool isGrounded() const { return grounded_; }
  bool isSliding() const { return sliding_; }
  /// The velocity the walker moved at in the last step: steering plus momentum.
  const Vector3& velocity() const { return velocity_; }
  const Vector3& momentum() const { return momentum_; }
  /// Steering part of the last step's velocity.
  const Vector3& movementVelocity() const { return movement_; }

  /// Adds a world-space velocity to the walker's momentum (a knock, a bounce, a kick).
  void AddMomentum(const Vector3& momentum);
  void SetMomentum(const Vector3& momentum);

  // --- animation values ---------------------------------------------------------------------
  float horizontalSpeed() const { return horizontalSpeed_; }  ///< "HorizontalSpeed"
  float forwardSpeed() const { return forwardSpeed_; }        ///< "ForwardSpeed"

  void Awake() override;
  void Update() override;
  void FixedUpdate() override;

 private:
  bool Resolve();
  void ReadJump();
  Vector3 SteeringDirection(float horizontal, float vertical) const;
  void TurnModel(const Vector3& horizontalVelocity, float dt);
  Vector3 AlongObstacles(const Vector3& travel, const GroundSensor& sensor) const;

  Ref<Rigidbody> body_;
  Ref<GroundSensor> sensor_;
  Ref<CapsuleCollider> capsule_;
  Ref<WalkerInput> input_;
  Ref<WalkerAudio> audio_;
  Ref<Animator> animator_;
  bool grounded_ = false;
  bool sliding_ = false;
  Vector3 velocity_{0, 0, 0};
  Vector3 momentum_{0, 0, 0};
  Vector3 movement_{0, 0, 0};
  float lastCommandedRise_ = 0;
  bool jumpHeld_ = false;
  bool jumpPending_ = false;
  double jumpPressedAt_ = 0;
  float horizontalSpeed_ = 0;
  float forwardSpeed_ = 0;
  bool warned_ = false;
  bool checked_ = false;
};

}  // namespace scramble
