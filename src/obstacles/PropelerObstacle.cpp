/*
 * Turns a piece and counts down to arming each frame, while the trigger callback kicks a body that
 * has a walker and switched-on input. The conditions are tested on entry only, so an avatar
 * already inside when the countdown ends is not kicked until it enters again.
 */
#include "obstacles/PropelerObstacle.h"

#include "avatar/PlayerInput.h"
#include "obstacles/ObstacleContact.h"
#include "platform/app.h"
#include "platform/movement.h"
#include "platform/physics.h"

namespace scramble {

namespace {
// The input switch of an avatar: its input component lets the player steer.
bool InputSwitchOn(const Object& body) {
  const auto* input = body.GetComponent<PlayerInput>();
  return input && input->useInput;
}
}  // namespace

void PropelerObstacle::Update() {
  timeToEnableCollider -= Time::deltaTime();
  if (Object* piece = tr.get()) piece->SetEulerAngles(piece->eulerAngles() + rotateDir * Time::deltaTime());
}

Vector3 PropelerObstacle::Kick() const {
  const Quaternion turn = multiplyByRot ? FromToRotation(vec3::back, object().right()) : IdentityRotation();
  // The direction is not normalised, so its length scales the kick: (2, 0, 0) without the turn
  // gives (30, 15, 0).
  return turn * (kickDir + vec3::up) * kKick;
}

void PropelerObstacle::OnTriggerEnter(Collider& other) {
  Object& body = obstacles::BodyObject(other);
  WalkerController* walker = obstacles::WalkerOf(body);
  if (!walker || !armed() || !InputSwitchOn(body)) return;
  body.SendMessage("OnHit");
  obstacles::Push(*walker, Kick());
}

}  // namespace scramble
