/*
 * Shared helpers that lead from a touched collider to its body object, walker and ownership, and
 * apply the push.
 */
#include "obstacles/ObstacleContact.h"

#include "platform/movement.h"
#include "platform/physics.h"
#include "platform/room.h"

namespace scramble::obstacles {

namespace {
// One counter per world: peers sharing a process never count each other's pushes.
PerWorld<int> pushes;
}  // namespace

Object& BodyObject(Collider& collider) {
  // A collider may sit on a child of the body, so the body's object is preferred; a collider
  // without a body stands for itself.
  Rigidbody* body = collider.attachedRigidbody();
  return body ? body->object() : collider.object();
}

WalkerController* WalkerOf(Object& bodyObject) { return bodyObject.GetComponent<WalkerController>(); }

bool IsLocallyOwnedNetworked(const Object& object) {
  const NetView* view = object.GetComponent<NetView>();
  // An object without a view, or with an ID below the networked range, does not count as owned
  // here.
  return view && view->viewID() >= NetView::kFirstNetworkedView && view->isMine();
}

// Counting happens here, so momentum added directly on a walker would not show in PushesSoFar.
void Push(WalkerController& walker, const Vector3& push) {
  walker.AddMomentum(push);
  ++pushes.get();
}

int PushesSoFar() { return pushes.get(); }

}  // namespace scramble::obstacles
