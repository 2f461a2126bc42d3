#pragma once
/// `BouncePart`: a bumper with a trigger volume that throws the local player's avatar towards
/// its centre and upwards, and stretches along its local X axis for half a second.
///
/// On trigger entry by a networked object owned by this peer: v = bumper − body (world space)
/// without its part along the body's up axis; push = (unit v + (0, 1, 0)) × 10 added to the
/// body's momentum (a body right above the centre gets (0, 10, 0)); `desiredScale` becomes
/// `defScale` stretched 1.5 times in X, and "ResetDesired" is scheduled 0.5 s later (one call
/// per entry). Every frame the local scale eases towards `desiredScale` (factor frame time × 16).
/// Remote copies and loose bodies change nothing.

#include "platform/engine.h"

namespace scramble {

class BouncePart : public Component {
 public:
  Vector3 defScale{1, 1, 1};      ///< resting local scale, captured when created
  Vector3 desiredScale{1, 1, 1};  ///< what the scale eases towards

  static constexpr float kPush = 10;
  static constexpr float kStretch = 1.5f;
  static constexpr float kStretchSeconds = 0.5f;
  static constexpr float kEaseRate = 16;

  void Awake() override;
  void Update() override;
  void OnTriggerEnter(Collider& other) override;

  /// The push for a body at `bodyPosition` whose up axis is `bodyUp` (world space).
  Vector3 PushFor(const Vector3& bodyPosition, const Vector3& bodyUp) const;

  /// Scheduled "ResetDesired": back to the resting scale.
  void ResetDesired();

  const MethodTable* Methods() const override;
};

}  // namespace scramble
