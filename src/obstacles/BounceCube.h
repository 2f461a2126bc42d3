#pragma once
/// `BounceCube`: a solid bumper that flings the avatar touching it away and swells briefly.
///
/// On collision contact with a body that carries a movement controller (on this peer that is
/// only the local player's avatar): "OnHit" to the body's object, a push added to its momentum,
/// a copy of `particle` at the contact and, with `bouncing`, a run of the swell routine
/// `bounce`. The push is either fixed, `fixedDir` × 15 × `force` in world axes, or, with
/// `fixedDir` at zero, computed: the unit vector from the bumper to the body, tilted up by one
/// unit before normalising (its length is 1 whatever `force` holds).
///
/// `bounce` swells the local scale towards `defScale` × 1.3 for 0.2 s (factor frame time × 5),
/// then eases back towards `defScale` for 0.5 s (factor frame time × 10); runs may overlap and
/// the last step's scale is kept (not snapped). The hit-effect copies are not removed here.

#include "platform/engine.h"

namespace scramble {

class BounceCube : public Component {
 public:
  // --- editor-set ---------------------------------------------------------------------------
  Template particle;               ///< hit effect created at each contact; may be empty
  float force = 1;                 ///< multiplier of the fixed push
  Vector3 fixedDir{0, 0, 0};       ///< fixed push direction; zero selects the computed push
  bool bouncing = true;            ///< whether a contact plays the swell

  // --- state --------------------------------------------------------------------------------
  Vector3 defScale{1, 1, 1};       ///< resting local scale, captured when created

  static constexpr float kFixedPush = 15;
  static constexpr float kSwell = 1.3f;
  static constexpr float kSwellSeconds = 0.2f;
  static constexpr float kSwellRate = 5;
  static constexpr float kSettleSeconds = 0.5f;
  static constexpr float kSettleRate = 10;
  static constexpr float kEffectInset = 0.3f;

  void Awake() override;
  void OnCollisionEnter(const Collision& collision) override;

  /// The push `BounceCube` gives a body at `bodyPosition` (world space).
  Vector3 PushFor(const Vector3& bodyPosition) const;

  /// One swell-and-settle run.
  Routine bounce();
};

}  // namespace scramble
