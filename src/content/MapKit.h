#pragma once
/// The pieces that map templates are laid out from, as an editor's prefabs would be: solid
/// boxes and ramps, spawn-point grids, checkpoints and finish lines. Positions are local to the
/// map root, y up, players run along +Z.

#include "match/BotPath.h"
#include "match/GameModeHandler.h"
#include "platform/engine.h"

#include <string>

namespace scramble::content {

namespace colors {
inline constexpr Color kStart{0.32f, 0.62f, 0.95f, 1};
inline constexpr Color kFloor{0.93f, 0.76f, 0.36f, 1};
inline constexpr Color kRamp{0.55f, 0.83f, 0.45f, 1};
inline constexpr Color kWall{0.85f, 0.42f, 0.62f, 1};
inline constexpr Color kArena{0.62f, 0.55f, 0.90f, 1};
inline constexpr Color kFinish{1.0f, 1.0f, 1.0f, 1};
}  // namespace colors

/// A solid box (renderer and collider) centred at `center` with full extents `size`, turned by
/// `euler` degrees.
Object& SolidBox(Object& parent, std::string name, const Vector3& center, const Vector3& size,
                 const Color& color, const Vector3& euler = vec3::zero);

/// A walkable ramp from the top of one floor to another: its top surface runs from
/// `fromTop` to `toTop` (points on the centre line of the surface), `width` wide.
Object& Ramp(Object& parent, std::string name, const Vector3& fromTop, const Vector3& toTop,
             float width, const Color& color = colors::kRamp);

/// 30 spawn points in rows of 6, 1.5 apart, `height` above `floorTop` (centre of the grid),
/// under a child "SpawnPoints"; they become the round's spawn list.
void SpawnGrid(Object& root, GameModeHandler& rules, const Vector3& floorTop, float height = 1.0f);

/// A checkpoint across the course: a parent object named `name` holding the trigger volume that
/// moves the local respawn point there.
Object& CheckpointGate(Object& parent, std::string name, const Vector3& center, const Vector3& size);

/// The finish line: a trigger volume that tells every avatar crossing it "RaceFinish", and a
/// white strip on the floor below it.
Object& FinishLine(Object& parent, const Vector3& center, const Vector3& size);

/// How many players this round of the match is expected to start with, the same on every peer:
/// it follows from the match's player count and the round number, which every peer shares
/// ("NumOfPlayers", "GameModeOrder"): all of them in round 1, then the places of the round
/// before. Maps whose play depends on the crowd (how fast a floor goes) size themselves by it;
/// 30 when the match's player count is not known.
int ExpectedRoundPlayers();

/// A map setting that eases off for the last few players of a match: `few` for a round expected
/// to hold two players or fewer, `many` from six on, in proportion between. A round of a few
/// that nobody survives ends the match without a winner, so survival maps go easier there.
float ForCrowd(float few, float many);

/// The map's round rules with their editor values.
struct MapInfo {
  std::string name;
  std::string type;  ///< "Race" or "Survival"
  std::string desc{};
  std::string picture{};
  float roundTime = 90;
  bool oneLife = false;
  bool survival = false;
  float deathHeight = -25;  ///< the pool's maps take theirs from their extent (KillHeightOf)
};
GameModeHandler& RoundRules(Object& root, const MapInfo& info);

/// How far below a map's lowest solid piece a fall ends: deep enough that nothing standing,
/// riding or knocked about on the map reaches it, near enough that a player who fell off is
/// respawned or out in well under a second or two (the walker falls at 30 units/s²).
inline constexpr float kKillDepth = 4;

/// The death height that suits the map built under `root`: `kKillDepth` below the lowest point
/// of any of its solid colliders (triggers left out), in the root's frame; `fallback` for a
/// map without any.
float KillHeightOf(const Object& root, float fallback);

}  // namespace scramble::content
