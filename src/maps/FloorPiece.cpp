#include "maps/FloorPiece.h"

#include "platform/physics.h"

namespace scramble {

const MethodTable* FloorPiece::Methods() const {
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

void FloorPiece::Walkover() {
  if (broken_) return;
  if (!isWalkable) {
    // Several avatars can be over it in one frame: it shatters once.
    broken_ = true;
    if (particleTemplate) Instantiate(particleTemplate, object().position(), Quaternion{1, 0, 0, 0});
    Destroy(&object());
    return;
  }
  if (firstTime) {
    if (AudioSource* step = asourceWalkable.get()) step->Play();
    firstTime = false;
  }
  if (MeshRenderer* look = meshRenderer.get()) look->material().color = walkColor;
  CancelInvoke("NormalState");
  Invoke("NormalState", kLitFor);
}

void FloorPiece::NormalState() {
  firstTime = true;
  if (MeshRenderer* look = meshRenderer.get()) look->material().color = defColor;
}

}  // namespace scramble
