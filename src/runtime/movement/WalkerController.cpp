#include "platform/movement/WalkerController.h"

#include "platform/animation.h"
#include "platform/app.h"
#include "platform/movement/GroundSensor.h"
#include "platform/movement/WalkerAudio.h"
#include "platform/movement/WalkerInput.h"
#include "platform/physics.h"
#include "runtime/physics/PhysicsWorld.h"

#include <algorithm>
#include <cmath>

namespace scramble {

namespace {
// While airborne the feet must come this close before the walker counts as landed.
constexpr float kLandingReach = 0.02f;
// Fastest vertical correction towards the ground: a step up takes a couple of fixed steps.
constexpr float kMaxSnapSpeed = 15.0f;
// A rise slower than this share of the commanded one means the head hit something.
constexpr float kCeilingShare = 0.5f;

float Finite(float v) { return std::isfinite(v) ? v : 0.0f; }
}  // namespace

void WalkerController::Awake() {
  input_ = GetComponent<WalkerInput>();
  audio_ = GetComponentInChildren<WalkerAudio>(true);
  Resolve();
}

bool WalkerController::Resolve() {
  // Components added one by one (not by a template) may come after this one: look again.
  if (!body_) {
    body_ = GetComponent<Rigidbody>();
    if (body_) {
      // The controller is the walker's gravity; rotation belongs to the model, not to physics.
      body_->SetConstraints(body_->constraints() | RigidbodyConstraints::FreezeRotation);
      body_->SetUseGravity(false);
    }
  }
  if (!sensor_) sensor_ = GetComponent<GroundSensor>();
  if (!capsule_) {
    capsule_ = GetComponent<CapsuleCollider>();
    // No friction: the walker slides along walls and ledges instead of sticking to them.
    if (capsule_) capsule_->SetFriction(0);
  }
  return body_ && sensor_;
}

void WalkerController::AddMomentum(const Vector3& m) {
  if (!(std::isfinite(m.x) && std::isfinite(m.y) && std::isfinite(m.z))) {
    Debug::LogError("WalkerController.AddMomentum: the momentum must be finite; it was ignored");
    return;
  }
  momentum_ += m;
}

void WalkerController::SetMomentum(const Vector3& m) {
  if (!(std::isfinite(m.x) && std::isfinite(m.y) && std::isfinite(m.z))) {
    Debug::LogError("WalkerController.SetMomentum: the momentum must be finite; it was ignored");
    return;
  }
  momentum_ = m;
}

void WalkerController::ReadJump() {
  if (!input_) input_ = GetComponent<WalkerInput>();
  bool held = input_ && input_->IsJumpKeyPressed();
  // One jump per press: a frame between two fixed steps must not lose a short press, and a
  // held key must not bounce the walker forever.
  if (held && !jumpHeld_) {
    jumpPending_ = true;
    jumpPressedAt_ = world().time();
  }
  jumpHeld_ = held;
}

void WalkerController::Update() { ReadJump(); }

Vector3 WalkerController::SteeringDirection(float horizontal, float vertical) const {
  Vector3 input(Finite(horizontal), 0, Finite(vertical));
  if (SqrMagnitude(input) > 1) input = Normalized(input);
  Vector3 forward = vec3::forward;
  if (const Object* cam = cameraTransform.get()) {
    forward = ProjectOnPlane(cam->forward(), vec3::up);
    // Looking straight down: the camera's up is where "forward" points on screen.
    if (SqrMagnitude(forward) < 1e-6f) forward = ProjectOnPlane(cam->up(), vec3::up);
    forward = SqrMagnitude(forward) < 1e-6f ? vec3::forward : Normalized(forward);
  }
  Vector3 right = Cross(vec3::up, forward);
  return right * input.x + forward * input.z;
}

Vector3 WalkerController::AlongObstacles(const Vector3& travel, const GroundSensor& sensor) const {
  // The capsule's round bottom would ride up on the edge of anything it is pushed into (a kerb
  // higher than a step, a door's sill), as if that were a ramp. Touches on the lower cap, above
  // the step height, count as walls instead: the push into them is dropped.
  const Vector3 up = vec3::up;
  Vector3 feet = object().position();
  float step = sensor.stepHeight();
  float radius = sensor.colliderThickness / 2;
  if (const CapsuleCollider* capsule = capsule_.get()) radius = capsule->radius();
  Vector3 flat = travel - up * Dot(travel, up);
  for (const auto& contact : PhysicsWorld::Contacts(*body_)) {
    float height = Dot(contact.point - feet, up);
    if (height <= step + 0.01f || height >= step + radius) continue;
    if (Dot(contact.normal, up) <= 0.01f) continue;
    Vector3 wall = ProjectOnPlane(contact.normal, up);
    if (SqrMagnitude(wall) < 1e-8f) continue;
    wall = Normalized(wall);
    float into = Dot(flat, wall);
    if (into < 0) flat -= wall * into;
  }
  return flat + up * Dot(travel, up);
}

void WalkerController::TurnModel(const Vector3& horizontalVelocity, float dt) {
  Object* m = model.get();
  if (!m || SqrMagnitude(horizontalVelocity) < 0.01f) return;
  Quaternion target = LookRotation(horizontalVelocity, vec3::up);
  m->SetRotation(RotateTowards(m->rotation(), target, turnSpeed * dt));
}

void WalkerController::FixedUpdate() {
  if (!Resolve()) {
    if (!warned_) {
      warned_ = true;
      Debug::LogError("WalkerController on \"" + object().name() +
                      "\" needs a Rigidbody and a GroundSensor on its object; it does not move");
    }
    return;
  }
  Rigidbody& body = *body_;
  GroundSensor& sensor = *sensor_;
  if (body.isKinematic()) return;
  const float dt = world().deltaTime();
  const Vector3 up = vec3::up;

  float h = 0, v = 0;
  if (!input_) input_ = GetComponent<WalkerInput>();
  if (input_) {
    h = input_->GetHorizontalMovementInput();
    v = input_->GetVerticalMovementInput();
  }
  ReadJump();
  if (jumpPending_ && world().time() - jumpPressedAt_ > jumpBuffer) jumpPending_ = false;

  // A head bump: the body rose much slower than it was told to.
  float rise = Dot(momentum_, up);
  if (rise > 0 && lastCommandedRise_ > 0 && Dot(body.velocity(), up) < lastCommandedRise_ * kCeilingShare) {
    momentum_ -= up * rise;
    rise = 0;
  }

  bool wasGrounded = grounded_;
  Vector3 landingVelocity = velocity_;
  sensor.Check(wasGrounded ? sensor.stepHeight() : kLandingReach);
  float reach = wasGrounded ? sensor.stepHeight() : kLandingReach;
  bool onGround = sensor.hasGround() && rise <= 0 && sensor.groundDistance() <= reach + 1e-4f;
  Vector3 normal = onGround ? sensor.groundNormal() : up;
  grounded_ = onGround && Angle(normal, up) <= slopeLimit;
  sliding_ = onGround && !grounded_;
  // Being put down on the ground when made is no landing; touching down and jumping again in
  // the same step is.
  bool landed = grounded_ && !wasGrounded && checked_;

  Vector3 horizontal = momentum_ - up * rise;
  if (grounded_) {
    momentum_ = MoveTowards(horizontal, vec3::zero, groundFriction * dt);
  } else if (sliding_) {
    // Down the slope under gravity; what pointed into it is gone.
    momentum_ = ProjectOnPlane(momentum_, normal) + ProjectOnPlane(-up * gravity * dt, normal);
  } else {
    momentum_ = MoveTowards(horizontal, vec3::zero, airFriction * dt) + up * (rise - gravity * dt);
  }

  bool jumped = false;
  if (grounded_ && jumpPending_) {
    jumpPending_ = false;
    momentum_ += up * (jumpSpeed - Dot(momentum_, up));
    grounded_ = false;
    jumped = true;
  }

  movement_ = SteeringDirection(h, v) * movementSpeed;
  if (sliding_) {
    Vector3 downhill = ProjectOnPlane(normal, up);
    if (SqrMagnitude(downhill) > 1e-8f) {
      downhill = Normalized(downhill);
      float into = Dot(movement_, downhill);
      if (into < 0) movement_ -= downhill * into;  // no walking up what is too steep
    }
  }

  Vector3 travel = movement_ + momentum_;
  if (grounded_) travel = AlongObstacles(travel, sensor);
  Vector3 command = travel;
  if (grounded_ || sliding_) {
    if (grounded_) {
      // Along the slope: the vertical part that keeps the horizontal travel on the ground plane.
      Vector3 flat = travel - up * Dot(travel, up);
      float ny = Dot(normal, up);
      travel = flat - up * (ny > 1e-3f ? Dot(flat, normal) / ny : 0.0f);
    }
    float snap = std::clamp(-sensor.groundDistance() / dt, -kMaxSnapSpeed, kMaxSnapSpeed);
    command = travel + up * snap;
  }
  lastCommandedRise_ = Dot(momentum_, up) > 0 ? Dot(command, up) : 0;
  body.SetVelocity(command);
  velocity_ = travel;

  Vector3 flat = travel - up * Dot(travel, up);
  TurnModel(flat, dt);
  const Object& basis = model ? *model : object();
  Vector3 forward = ProjectOnPlane(basis.forward(), up);
  forward = SqrMagnitude(forward) < 1e-8f ? vec3::forward : Normalized(forward);
  forwardSpeed_ = Dot(flat, forward);
  horizontalSpeed_ = Dot(flat, Cross(up, forward));
  // The skin model (and its animator) may arrive after the walker: look until one is there.
  if (!animator_) animator_ = object().GetComponentInChildren<Animator>();
  if (Animator* a = animator_.get()) {
    a->SetFloat("HorizontalSpeed", horizontalSpeed_);
    a->SetFloat("ForwardSpeed", forwardSpeed_);
    a->SetBool("IsGrounded", grounded_);
  }

  if (!audio_) audio_ = GetComponentInChildren<WalkerAudio>(true);
  if (WalkerAudio* audio = audio_.get()) {
    if (landed) audio->OnLand(landingVelocity);
    if (jumped) audio->OnJump(velocity_);
  }
  checked_ = true;
}

}  // namespace scramble
