#pragma once
/// `BotPath`: how a bot gets through a map, as the map's author laid it out.
///
/// Plain data on the map's root. A race map lists the waypoints from the spawn area to the
/// finish line in order; a waypoint flagged `jump` asks for a jump when the bot reaches it (a gap
/// or a step too high to walk). A survival map lists no waypoints, or a few to wander between,
/// and names a safe area: the middle of the ground that does not give way and how far from it is
/// still safe. Positions are in the map root's local axes, so the path moves with the map.

#include "platform/engine.h"

#include <vector>

namespace scramble {

class BotPath : public Component {
 public:
  struct Waypoint {
    Vector3 position{};   ///< map-root local
    bool jump = false;    ///< jump when reaching this point
    float radius = 1.5f;  ///< how close counts as reached, horizontally
  };

  std::vector<Waypoint> waypoints;  ///< in running order
  bool survival = false;            ///< a survival map: stay inside the safe area
  Vector3 safeCentre{};             ///< map-root local
  float safeRadius = 5;

  /// Adds a waypoint at the end (content builders read like an inspector list).
  BotPath& Add(const Vector3& position, bool jump = false, float radius = 1.5f);

  /// Waypoint `i` in world space.
  Vector3 WorldPoint(std::size_t i) const;
  /// The safe centre in world space.
  Vector3 WorldSafeCentre() const;
};

}  // namespace scramble
