/*
 * Feeds the walker's speeds and ground state to the skin's animator each frame, and skips the
 * frame while either one is absent.
 */
#include "avatar/PlayerAnimation.h"

#include "avatar/PlayerNetManager.h"
#include "platform/animation.h"
#include "platform/movement.h"

namespace scramble {

void PlayerAnimation::Awake() {
  if (!walker) walker = GetComponent<WalkerController>();
  if (!net) net = GetComponent<PlayerNetManager>();
}

void PlayerAnimation::Update() {
  const WalkerController* w = walker.get();
  const PlayerNetManager* n = net.get();
  // Fetched anew each frame, because LoadSkin assigns the animator only once a model is attached.
  Animator* animator = n ? n->animator.get() : nullptr;
  if (!w || !animator) return;
  animator->SetFloat("HorizontalSpeed", w->horizontalSpeed());
  animator->SetFloat("ForwardSpeed", w->forwardSpeed());
  animator->SetBool("IsGrounded", w->isGrounded());
}

}  // namespace scramble
