#pragma once
/// `HexTable`: the hex floor of a map, a field of numbered plates that give way under players.
///
/// One per hex map, on the map template. A plate gives way when the peer that owns an avatar
/// sees it step there: the owner's ground probe reports the plate by name
/// (`OnWalkedOver(name, step)`, objects tagged "Hex"), and the avatar's `FloorStepRelay` runs
/// the step there at once and relays it to every other peer in the server's relay order
/// (`ApplyStep`), so every peer, spectators included, shows the same floor. A plate stepped on
/// takes the `newMatOnWalkover` look and is gone 1 s after the peer learned of the step; on a
/// `reusable` floor it comes back `reusableTimeCountdown` seconds after that and can vanish
/// again.
///
/// An owner reports steps only once its player can act (the avatar's input switch is on), so
/// plates do not vanish under avatars waiting for the start countdown; a peer that only watches
/// reports nothing and applies what the owners relay.
///
/// On a reusable floor each step carries the plate's cycle: how many steps the stepping peer
/// had applied to it before. A peer applies a step of a cycle it has not applied yet, and when
/// it is still running the plate's previous cycle (it learned of it later than the stepper),
/// it cuts that one short and starts the new one: every peer settles on the same cycles.

#include "avatar/FloorContact.h"
#include "platform/engine.h"
#include "platform/physics.h"
#include "platform/rendering.h"

#include <string_view>
#include <vector>

namespace scramble {

class HexTable : public Component, public HexWalkoverFloor {
 public:
  /// Seconds between learning of the step on a plate and its vanishing.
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

  /// The probe's report: `name` is a plate's decimal index. Only the owner's copy counts, once
  /// its player can act; names that are not a decimal number, indices outside `hexs` and
  /// plates already stepped on are ignored.
  void OnWalkedOver(std::string_view name, const FloorStep& step) override;
  /// A step on plate `index` by an avatar of this peer: relayed through `avatar` (applied here
  /// at once); without an avatar, applied here only.
  void OnWalkedOver(int index, Object* avatar = nullptr);
  /// A step on plate `index` of the plate's cycle `cycle`, as its stepper relayed it.
  void ApplyStep(int index, int cycle);

  /// Whether plate `index` is intact: present, solid, not stepped on (bots read this).
  bool IsIntact(int index) const;
  /// The steps applied to plate `index` so far (its cycles).
  int StepsOn(int index) const;

 private:
  Routine Reuse(int index, int generation);
  bool Marked(int index) const;
  void SetMarked(int index, bool marked);
  void Restore(int index);
  static bool LocalPlayerReady();

  std::vector<bool> marked_;   // per plate: in `walkedOver`
  std::vector<int> steps_;     // per plate: the steps applied
};

}  // namespace scramble
