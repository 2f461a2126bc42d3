#include "platform/movement/WalkerAudio.h"

#include "platform/movement/WalkerController.h"
#include "platform/engine/World.h"

namespace scramble {

void WalkerAudio::FixedUpdate() {
  // Remote copies of an avatar have no controller: look again only now and then.
  if (!controller_ && world().time() >= nextLookup_) {
    controller_ = object().GetComponentInParent<WalkerController>();
    nextLookup_ = world().time() + 1.0;
  }
  WalkerController* c = controller_.get();
  if (!c || !c->isGrounded()) {
    travelled_ = 0;
    return;
  }
  Vector3 v = c->velocity();
  float speed = Magnitude(Vector3(v.x, 0, v.z));
  if (speed < footstepMinimumSpeed || footstepDistance <= 0) return;
  travelled_ += speed * world().deltaTime();
  if (travelled_ >= footstepDistance) {
    travelled_ -= footstepDistance;
    OnFootstep();
  }
}

}  // namespace scramble
