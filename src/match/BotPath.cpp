/*
 * Appends waypoints in call order, and computes world positions afresh on each request instead of
 * storing them.
 */
#include "match/BotPath.h"

namespace scramble {

BotPath& BotPath::Add(const Vector3& position, bool jump, float radius) {
  waypoints.push_back(Waypoint{position, jump, radius});
  return *this;
}

Vector3 BotPath::WorldPoint(std::size_t i) const {
  // An index past the last waypoint throws std::out_of_range.
  return object().TransformPoint(waypoints.at(i).position);
}

Vector3 BotPath::WorldSafeCentre() const { return object().TransformPoint(safeCentre); }

}  // namespace scramble
