/*
 * A contact passes through OnCollisionEnter, which ignores bodies without a walker, then notifies
 * and pushes the body before showing the effect and swell. The swell runs as a coroutine over
 * later frames and measures its targets from `defScale`, which Awake must have captured first.
 * Since runs never write `defScale`, overlapping ones cannot shift the resting size.
 */
#include "obstacles/BounceCube.h"

#include "obstacles/ObstacleContact.h"
#include "platform/app.h"
#include "platform/movement.h"
#include "platform/physics.h"

namespace scramble {

void BounceCube::Awake() { defScale = object().localScale(); }

Vector3 BounceCube::PushFor(const Vector3& bodyPosition) const {
  // A level body 3 units away along X gives (3, 1, 0), which normalises to about (0.95, 0.32, 0).
  if (fixedDir == vec3::zero) return Normalized(bodyPosition - object().position() + vec3::up);
  return fixedDir * kFixedPush * force;
}

void BounceCube::OnCollisionEnter(const Collision& collision) {
  Object* body = collision.object.get();
  if (!body) return;
  WalkerController* walker = obstacles::WalkerOf(*body);
  if (!walker) return;
  body->SendMessage("OnHit");
  obstacles::Push(*walker, PushFor(body->position()));

  if (particle && !collision.contacts.empty()) {
    const ContactPoint& contact = collision.contacts.front();
    Instantiate(particle, contact.point - contact.normal * kEffectInset,
                FromToRotation(vec3::forward, contact.normal));
  }
  if (bouncing) StartCoroutine(bounce());
}

Routine BounceCube::bounce() {
  // Both phases take their first step at once, whatever the time left, as a do-while would.
  float t = kSwellSeconds;
  do {
    // Each step covers a share of the remaining distance, a tenth at 0.02 s per frame, so the full
    // swell is approached but not reached; the clamp stops a long frame from overshooting.
    object().SetLocalScale(Lerp(object().localScale(), defScale * kSwell, Clamp01(Time::deltaTime() * kSwellRate)));
    t -= Time::deltaTime();
    co_await NextFrame();
  } while (t > 0);
  t = kSettleSeconds;
  do {
    object().SetLocalScale(Lerp(object().localScale(), defScale, Clamp01(Time::deltaTime() * kSettleRate)));
    t -= Time::deltaTime();
    co_await NextFrame();
  } while (t > 0);
}

}  // namespace scramble
