/*
 * Walkover is where reports enter: a holding piece lights up and re-arms a named timer that
 * NormalState ends, while an owned step on any other piece leads to Break, directly or through the
 * avatar's relay. Once broken_ is set, both methods return early.
 */
#include "maps/FloorPiece.h"

#include "maps/FloorStepRelay.h"
#include "platform/physics.h"

namespace scramble {

const MethodTable* FloorPiece::Methods() const {
  // This string must match the one given to Invoke, CancelInvoke and IsInvoking.
  static const MethodTable table =
      MethodTable::Of<FloorPiece>().Invokable("NormalState", &FloorPiece::NormalState);
  return &table;
}

void FloorPiece::Awake() {
  CountAwakeTile(+1);
  meshRenderer = GetComponent<MeshRenderer>();
  if (auto* collider = GetComponent<Collider>()) collider->SetTrigger(true);
}

void FloorPiece::OnDestroy() { CountAwakeTile(-1); }

void FloorPiece::SetWalkable(bool walkable) {
  isWalkable = walkable;
  if (auto* collider = GetComponent<Collider>()) collider->SetTrigger(!walkable);
}

void FloorPiece::Break() {
  // Several avatars can be over it in one frame, and several peers can relay it: it shatters once.
  if (broken_) return;
  broken_ = true;
  isWalkable = false;
  if (particleTemplate) Instantiate(particleTemplate, object().position(), Quaternion{1, 0, 0, 0});
  Destroy(&object());
}

void FloorPiece::Walkover(const FloorStep& step) {
  if (broken_) return;
  if (!isWalkable) {
    if (!step.owned) return;  // its owner's peer decides, and relays it here
    if (step.avatar) {
      FloorStepRelay::SendBreak(*step.avatar, *this);
    } else {
      Break();
    }
    // A piece that gives way skips the sound and colour below.
    return;
  }
  if (firstTime) {
    if (AudioSource* step = asourceWalkable.get()) step->Play();
    firstTime = false;
  }
  if (MeshRenderer* look = meshRenderer.get()) look->material().color = walkColor;
  // Dropping the pending call restarts the wait: reports at 0 s and 2 s turn the piece back at 5
  // s, not 3 s.
  CancelInvoke("NormalState");
  Invoke("NormalState", kLitFor);
}

void FloorPiece::NormalState() {
  firstTime = true;
  if (MeshRenderer* look = meshRenderer.get()) look->material().color = defColor;
}

}  // namespace scramble
