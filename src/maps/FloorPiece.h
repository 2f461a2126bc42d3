#pragma once
/// `FloorPiece`: what a tile of the tile floor and a plate of the hex twin share.
///
/// A piece starts as a trigger (it carries nobody) until its floor's preset says whether it
/// holds. When the ground probe reports an avatar over it: a piece that holds lights up in
/// `walkColor` (the step sound plays once per visit) and turns back to `defColor` 3 s after the
/// last report ("NormalState"), whichever copy of the avatar it is; a piece that does not hold
/// shatters when the peer that owns the avatar sees it there: the avatar's `FloorStepRelay`
/// breaks it on that peer at once and on every other peer as the relay arrives (`Break`: the
/// break effect at its position, the piece destroyed). The probe reports every frame while an
/// avatar stays over the piece.

#include "avatar/FloorContact.h"
#include "platform/audio.h"
#include "platform/engine.h"
#include "platform/rendering.h"

namespace scramble {

class FloorPiece : public Component, public WalkoverTile {
 public:
  /// Seconds after the last report at which a lit piece turns back to normal.
  static constexpr float kLitFor = 3;

  // --- editor values -----------------------------------------------------------------------
  bool isWalkable = true;     ///< the piece holds
  Color defColor;             ///< normal colour
  Color walkColor;            ///< colour while stood on
  Template particleTemplate;  ///< break effect; expected to remove itself
  Ref<AudioSource> asourceWalkable;  ///< step sound

  // --- state -------------------------------------------------------------------------------
  Ref<MeshRenderer> meshRenderer;  ///< kept when created
  bool firstTime = true;  ///< the step sound has not played since the piece last turned back

  void Awake() override;
  void OnDestroy() override;

  /// Stores the flag; the collider is solid when the piece holds and a trigger otherwise.
  void SetWalkable(bool walkable);
  /// Turns the piece back to normal (scheduled by name).
  void NormalState();

  /// Whether the piece is lit now (stood on within the last 3 s).
  bool lit() const { return IsInvoking("NormalState"); }
  /// Whether the piece has shattered on this peer.
  bool broken() const { return broken_; }
  /// Shatters the piece here (once), whether or not a preset reached it yet: the stepper's
  /// peer saw it give way.
  void Break();

  const MethodTable* Methods() const override;

 protected:
  /// The report itself: light up, or have the owner's step shatter it everywhere.
  void Walkover(const FloorStep& step);

 private:
  bool broken_ = false;
};

}  // namespace scramble
