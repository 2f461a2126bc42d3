/*
 * Start launches a coroutine that calls MovePlayer after each physics step. The first successful
 * search only stores the avatar in `p`, and carrying can begin on the next step. From then on the
 * radius, grounding and platform checks are made afresh every step.
 */
#include "obstacles/MovingCirclePlatform.h"

#include "avatar/PlayerNetManager.h"
#include "obstacles/ObstacleContact.h"
#include "obstacles/PropelerObstacle.h"
#include "platform/app.h"
#include "platform/movement.h"
#include "platform/physics.h"

namespace scramble {

namespace {
constexpr float kPi = 3.1415927f;
}

void MovingCirclePlatform::Awake() {
  // A propeller turning 90 degrees per second gives 0.25 turns per second; without a propeller the
  // existing value stays.
  if (const auto* propeller = GetComponent<PropelerObstacle>()) rotateSpeed = propeller->rotateDir.y / 360.0f;
}

void MovingCirclePlatform::Start() { StartCoroutine(Follow()); }

Routine MovingCirclePlatform::Follow() {
  for (;;) {
    co_await NextPhysicsStep();
    MovePlayer();
  }
}

void MovingCirclePlatform::MovePlayer() {
  Object* avatar = p.get();
  if (!avatar) {
    WalkerController* walker = FindObjectOfType<WalkerController>();
    if (walker && obstacles::IsLocallyOwnedNetworked(walker->object())) p = &walker->object();
    return;
  }
  Vector3 offset = object().position() - avatar->position();
  // Dropping the height makes the radius horizontal and keeps the step level.
  offset.y = 0;
  const float d = Magnitude(offset);
  if (d < radiusMin || d > radiusMax) return;
  auto* walker = avatar->GetComponent<WalkerController>();
  auto* net = avatar->GetComponent<PlayerNetManager>();
  if (!walker || !walker->isGrounded() || !net || net->standingPlatform.get() != &object()) return;

  const Vector3 a = Normalized(offset);
  const Vector3 tangent = Normalized(Cross(a, vec3::up));
  // Circumference times turns per second times step time: at radius 2, 0.25 turns per second and
  // 0.02 s, the step is about 0.063 units. An avatar on the +X side has a = (-1, 0, 0) and tangent
  // (0, 0, -1).
  const Vector3 step = tangent * (2 * d * kPi) * rotateSpeed * Time::deltaTime();
  if (auto* body = avatar->GetComponent<Rigidbody>()) body->MovePosition(avatar->position() + step);
}

}  // namespace scramble
