/*
 * Entering the trigger pushes the avatar at once but changes only the target scale, which Update
 * eases towards frame by frame. ResetDesired later puts the target back, so the return is eased as
 * well.
 */
#include "obstacles/BouncePart.h"

#include "obstacles/ObstacleContact.h"
#include "platform/app.h"
#include "platform/movement.h"
#include "platform/physics.h"

namespace scramble {

const MethodTable* BouncePart::Methods() const {
  // Invoke refers to the method by this name, so the two strings must match.
  static const MethodTable table = MethodTable::Of<BouncePart>().Invokable("ResetDesired", &BouncePart::ResetDesired);
  return &table;
}

void BouncePart::Awake() { defScale = desiredScale = object().localScale(); }

void BouncePart::Update() {
  object().SetLocalScale(Lerp(object().localScale(), desiredScale, Clamp01(Time::deltaTime() * kEaseRate)));
}

Vector3 BouncePart::PushFor(const Vector3& bodyPosition, const Vector3& bodyUp) const {
  Vector3 v = object().position() - bodyPosition;
  // Subtracting the projection needs a unit `bodyUp`. With the bumper at the origin, an upright
  // body at (2, 1, 0) gives v = (-2, -1, 0), then (-2, 0, 0), and a push of (-10, 10, 0).
  v -= bodyUp * Dot(v, bodyUp);
  return (Normalized(v) + vec3::up) * kPush;
}

void BouncePart::OnTriggerEnter(Collider& other) {
  Object& body = obstacles::BodyObject(other);
  if (!obstacles::IsLocallyOwnedNetworked(body)) return;
  if (WalkerController* walker = obstacles::WalkerOf(body)) {
    obstacles::Push(*walker, PushFor(body.position(), body.up()));
  }
  desiredScale = Vector3(defScale.x * kStretch, defScale.y, defScale.z);
  Invoke("ResetDesired", kStretchSeconds);
}

void BouncePart::ResetDesired() { desiredScale = defScale; }

}  // namespace scramble
