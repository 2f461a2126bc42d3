#pragma once
/// `DashDoor`: one physical piece of a door of the dash-doors map.
///
/// A door is an object whose children are its pieces, each with a body (kinematic until the
/// door breaks), a collider and this component. On contact with the local avatar in the air
/// (only the jumper's own peer decides; a remote copy's contacts change nothing):
///   - a passable door (its object is named "pass") breaks: the avatar's `FloorStepRelay`
///     breaks it on this peer at once and on every other peer as the relay arrives. Every
///     piece turns dynamic and flies off along the world forward axis, spinning. An avatar
///     walking into it on the ground breaks it on no peer;
///   - a solid door throws the avatar back (2 up, 6 along the world backward axis) and flags a
///     hit sound for the other peers ("OnHit").

#include "platform/engine.h"

namespace scramble {

class WalkerController;

class DashDoor : public Component {
 public:
  static constexpr float kBreakImpulse = 3;
  static constexpr float kBreakSpin = 12;
  static inline const Vector3 kThrowBack{0, 2, -6};

  /// A jumper touching several pieces of one solid door at once is thrown back once.
  static constexpr float kThrowBackGap = 0.25f;

  bool touched = false;  ///< this piece has already been knocked out

  void OnCollisionEnter(const Collision& collision) override;

  /// Whether this piece's door gives way (its object is named "pass").
  bool Passable() const;
  /// Knocks out every piece of this piece's door (each piece once).
  void BreakDoor();

 private:
  void ThrowBack(Object& avatar, WalkerController& walker);

  float lastThrowBack_ = -1;  // game time of the last throw-back by this piece's door
};

}  // namespace scramble
