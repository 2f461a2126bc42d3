#pragma once
// What the bots' map tactics, one file per map kind, share (bots/MapTactics*.cpp only).

#include "platform/engine.h"

namespace scramble::bots::tactics {

/// How long a jump is held.
inline constexpr float kJumpHold = 0.25f;
/// Half the thickness of a hex plate: its top is this far above its centre.
inline constexpr float kPlateHalfThickness = 0.2f;

inline Vector3 Flat(const Vector3& v) { return Vector3(v.x, 0, v.z); }
inline float FlatDistance(const Vector3& a, const Vector3& b) { return Magnitude(Flat(a - b)); }

}  // namespace scramble::bots::tactics
