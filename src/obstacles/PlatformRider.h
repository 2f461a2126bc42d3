#pragma once
/// `PlatformRider`: carries the local player's avatar along with a piece that a script moves or
/// turns, while the avatar stands on it.
///
/// The walker floats its capsule above the ground, so nothing in the physics drags it along
/// with the floor under it. Pieces that move by script wrap each move in `Move`: when the
/// local avatar is grounded and its ground probe last reported this piece (or one of its
/// descendants), the avatar is moved by the same change of pose, so it keeps its place on the
/// piece as a player expects. The turning disc carries its riders its own way
/// (`MovingCirclePlatform`) and does not use this.

#include "platform/engine.h"

namespace scramble::obstacles {

class PlatformRider {
 public:
  /// Runs `move` (which changes `piece`'s pose) and carries a standing avatar along.
  template <class F>
  void Move(Object& piece, F&& move) {
    Object* rider = StandingOn(piece);
    if (!rider) {
      move();
      return;
    }
    const Vector3 p0 = piece.position();
    const Quaternion q0 = piece.rotation();
    move();
    Carry(*rider, piece, p0, q0);
  }

  /// The local avatar when it stands on `piece` (or on a descendant of it), else nullptr.
  static Object* StandingOn(const Object& piece);

 private:
  static void Carry(Object& rider, const Object& piece, const Vector3& p0, const Quaternion& q0);
};

}  // namespace scramble::obstacles
