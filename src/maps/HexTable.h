#pragma once
/// `HexTable`: the hex floor of a map, a field of numbered plates that give way under players.
///
/// One per hex map, on the map template. Every avatar copy's ground probe reports the plate
/// under it by name (`OnWalkedOver(name)`, objects tagged "Hex"), on every peer; the floor is
/// never synchronised, each peer runs these rules on its own view of all avatars. A plate that
/// is stood on takes the `newMatOnWalkover` look and is gone 1 s later; on a `reusable` floor it
/// comes back `reusableTimeCountdown` seconds after that and can vanish again.
///
/// Reports count only once the local player can act (the avatar's input switch is on) or only
/// watches (its player property "elim" is true), so plates do not vanish under avatars waiting
/// for the start countdown.

#include "avatar/FloorContact.h"
#include "platform/engine.h"
#include "platform/physics.h"
#include "platform/rendering.h"

#include <string_view>
#include <vector>

namespace scramble {

class HexTable : public Component, public HexWalkoverFloor {
 public:
  /// Seconds between the first step on a plate and its vanishing.
  static constexpr float kVanishDelay = 1;

  // --- editor values -----------------------------------------------------------------------
  /// The plates; a plate's object name is its index in this list ("0", "1", ...).
  std::vector<Ref<Collider>> hexs;
  Material defaultMat;        ///< an intact plate
  Material newMatOnWalkover;  ///< a plate that has been stepped on
  bool reusable = false;      ///< plates come back after vanishing
  float reusableTimeCountdown = 3;  ///< how long a reusable plate stays away, seconds

  // --- state -------------------------------------------------------------------------------
  /// Plates stepped on and vanishing or gone (reusable floor: until they are back); each once.
  std::vector<int> walkedOver;
  bool loadedMap = false;    ///< set before the first frame
  bool playerReady = false;  ///< the local player can act, or only watches

  void Start() override;
  void Update() override;

  /// The probe's report: `name` is a plate's decimal index. Names that are not a decimal
  /// number, or indices outside `hexs`, are ignored.
  void OnWalkedOver(std::string_view name) override;
  /// Marks plate `index` as walked over (ignored when out of range or already marked).
  void OnWalkedOver(int index);

  /// Whether plate `index` is intact: present, solid, not stepped on (bots read this).
  bool IsIntact(int index) const;

 private:
  Routine Reuse(int index);
  bool Marked(int index) const;
  void SetMarked(int index, bool marked);
  static bool LocalPlayerReady();

  std::vector<bool> marked_;  // per plate: in `walkedOver`
};

}  // namespace scramble
