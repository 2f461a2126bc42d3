#pragma once
/// The check on avatar positions that come from other peers (the state stream, "RPCPos").
///
/// Every map lies well inside a cube of `kWorldBound` around the origin. A position beyond it
/// is refused even when its numbers are finite: a copy sent to ±3e38 would have its smoothing
/// step overflow to infinity, and from there to NaN, for good.

#include "platform/math.h"

#include <cmath>

namespace scramble {

/// Half the side of the cube, centred on the origin, in which avatars can be, in units.
inline constexpr float kWorldBound = 10000;

/// Finite and inside the world's bounds on every axis (NaN fails every comparison).
inline bool InsideWorld(const Vector3& v) {
  return std::fabs(v.x) <= kWorldBound && std::fabs(v.y) <= kWorldBound &&
         std::fabs(v.z) <= kWorldBound;
}

}  // namespace scramble
