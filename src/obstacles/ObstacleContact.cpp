/*
 * Finds the object behind a touched collider, tests whether this peer owns it, and applies pushes,
 * tallying them by kind in a per-world array that both PushesSoFar overloads read.
 */
#include "obstacles/ObstacleContact.h"

#include "platform/movement.h"
#include "platform/physics.h"
#include "platform/room.h"

#include <array>
#include <iterator>

namespace scramble::obstacles {

namespace {
// One counter per kind, per world: peers sharing a process never count each other's pushes.
PerWorld<std::array<int, std::size(kPushKinds)>> pushes;
}  // namespace

Object& BodyObject(Collider& collider) {
  Rigidbody* body = collider.attachedRigidbody();
  return body ? body->object() : collider.object();
}

WalkerController* WalkerOf(Object& bodyObject) { return bodyObject.GetComponent<WalkerController>(); }

bool IsLocallyOwnedNetworked(const Object& object) {
  const NetView* view = object.GetComponent<NetView>();
  // The order matters: a missing view yields false before its ID is read, and an ID below
  // kFirstNetworkedView yields false whoever owns it.
  return view && view->viewID() >= NetView::kFirstNetworkedView && view->isMine();
}

const char* PushKindName(PushKind kind) {
  switch (kind) {
    case PushKind::Obstacle: return "obstacle";
    case PushKind::Fruit: return "fruit";
    case PushKind::Door: return "door";
  }
  return "?";
}

void Push(WalkerController& walker, const Vector3& push, PushKind kind) {
  walker.AddMomentum(push);
  // The enumerator's number is the index and kPushKinds sets the array's size, so a new kind must
  // join both: Door is 2, the last of three slots.
  ++pushes.get()[static_cast<std::size_t>(kind)];
}

int PushesSoFar(PushKind kind) { return pushes.get()[static_cast<std::size_t>(kind)]; }

int PushesSoFar() {
  int total = 0;
  for (int n : pushes.get()) total += n;
  return total;
}

}  // namespace scramble::obstacles
