/*
 * Remembers the avatar that enters the trigger, moves it along the slope each frame and scrolls
 * the parent's texture by the same speed factor.
 */
#include "obstacles/SlideUp.h"

#include "obstacles/ObstacleContact.h"
#include "platform/app.h"
#include "platform/physics.h"
#include "platform/rendering.h"

namespace scramble {

void SlideUp::Awake() {
  // The renderer is looked up only here, so switching `moveTexture` on later does not find one.
  if (!moveTexture) return;
  Object* parent = object().parent();
  mr = parent ? parent->GetComponent<MeshRenderer>() : nullptr;
}

void SlideUp::Update() {
  const float dt = Time::deltaTime();
  if (moveTexture) {
    if (MeshRenderer* renderer = mr.get()) {
      renderer->material().mainTextureOffset -= Vector2(0, 1) * (speed * textureSpeed * dt);
    }
  }
  if (Object* slid = inRange.get()) {
    // At speed 1, with a unit `dir`, a 0.02 s frame moves the avatar 9 × 0.02 = 0.18 units.
    slid->SetPosition(slid->position() + object().rotation() * dir * dt * kSlideRate * speed);
  }
}

void SlideUp::OnTriggerEnter(Collider& other) {
  Object& body = obstacles::BodyObject(other);
  if (obstacles::WalkerOf(body)) inRange = &body;
}

void SlideUp::OnTriggerExit(Collider& other) {
  Object& body = obstacles::BodyObject(other);
  if (obstacles::WalkerOf(body)) inRange = nullptr;
}

}  // namespace scramble
