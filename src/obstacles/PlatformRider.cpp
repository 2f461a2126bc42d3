/*
 * Finds whether the local avatar stands on a piece and, once the piece has moved, puts the avatar
 * back at the same place relative to the new pose. The old pose must be read before the move.
 */
#include "obstacles/PlatformRider.h"

#include "avatar/PlayerNetManager.h"
#include "platform/movement.h"

namespace scramble::obstacles {

Object* PlatformRider::StandingOn(const Object& piece) {
  WalkerController* walker = FindObjectOfType<WalkerController>();
  if (!walker || !walker->isGrounded()) return nullptr;
  auto* net = walker->object().GetComponent<PlayerNetManager>();
  const Object* under = net ? net->standingPlatform.get() : nullptr;
  if (!under || !(under == &piece || under->IsChildOf(piece))) return nullptr;
  return &walker->object();
}

void PlatformRider::Carry(Object& rider, const Object& piece, const Vector3& p0, const Quaternion& q0) {
  const Vector3 p1 = piece.position();
  const Quaternion q1 = piece.rotation();
  if (p1 == p0 && q1 == q0) return;
  const Vector3 offset = rider.position() - p0;
  // Undoing the old rotation gives the offset in the piece's own axes, so a rider 2 units from the
  // pivot stays 2 units away. The rider's own rotation is left alone.
  rider.SetPosition(p1 + q1 * (glm::inverse(q0) * offset));
}

}  // namespace scramble::obstacles
