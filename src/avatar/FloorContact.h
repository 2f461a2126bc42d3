#pragma once
/// What the avatar's ground probe tells the floors under it.
///
/// Every avatar copy casts a short ray down (`PlayerNetManager`): the owner's copy each frame, a
/// remote copy each time it has moved a fifth of a unit and every few frames while it stands. A
/// floor piece whose object is tagged "Tile" hears about it through `WalkoverTile` on its own
/// object; a plate tagged "Hex" is reported by its object name to the map's hex-floor
/// controller, the scene's `HexWalkoverFloor`. The floor maps implement these next to
/// `Component`, so the probe reaches them without depending on the maps. Each report says which
/// copy it comes from (`FloorStep`): only the owner's copy breaks anything (the floor relays
/// the break to the other peers); a remote copy only lights the tiles it crosses.
///
/// So a remote copy's probe matters to tiles alone (only the owner's copy keeps
/// `standingPlatform` for the platforms), and a remote copy casts its ray only while its world
/// holds an awake tile. Tiles therefore count themselves in their world: `CountAwakeTile(+1)`
/// in Awake and `CountAwakeTile(-1)` in OnDestroy (the engine calls OnDestroy exactly for the
/// components it awakened).

#include "platform/engine.h"

#include <string_view>

namespace scramble {

/// The avatar copy whose probe found a floor piece under it.
struct FloorStep {
  Object* avatar = nullptr;  ///< the copy over the piece
  bool owned = false;        ///< this peer owns it: its steps are the ones that break the floor
};

/// A floor piece that reacts to avatars standing on it (the tile floor's tiles).
class WalkoverTile {
 public:
  virtual ~WalkoverTile() = default;
  /// An avatar is over this piece in this frame; called again and again while it stays there.
  virtual void OnWalkover(const FloorStep& step) = 0;

  /// The tiles awake in the current world, as the tiles counted themselves. The value lives as
  /// long as the world.
  static int& AwakeTiles() { return awakeTiles_.get(); }

 protected:
  /// From the implementer's Awake (+1) and OnDestroy (-1), with its world current.
  static void CountAwakeTile(int change) { awakeTiles_.get() += change; }

 private:
  static inline PerWorld<int> awakeTiles_;
};

/// A floor of numbered plates whose controller takes the plate under an avatar by name.
class HexWalkoverFloor {
 public:
  virtual ~HexWalkoverFloor() = default;
  /// The plate named `name` (its index in decimal) is under an avatar in this frame.
  virtual void OnWalkedOver(std::string_view name, const FloorStep& step) = 0;
};

}  // namespace scramble
