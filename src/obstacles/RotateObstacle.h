#pragma once
/// `RotateObstacle`: swings its object between two rotations, pausing at both ends and once on
/// crossing the middle of each pass.
///
/// `progress` runs from 0 (`startRot`) to 1 (`endRot`) at `speed` per second in direction
/// `dir`; the local rotation is the normalised linear interpolation of the two at `progress`.
/// Crossing 0.5 pauses `timeWaitOnMiddle` once per pass (on the frame it is crossed, so a piece
/// placed beyond the middle pauses on its first frame), reaching 1 pauses `timeWaitOnEnd` and
/// reaching 0 `timeWaitOnStart`; an end pause replaces a middle pause of the same frame.
///
/// A local avatar standing on the piece turns with it.

#include "obstacles/PlatformRider.h"
#include "platform/engine.h"

namespace scramble {

class RotateObstacle : public Component {
 public:
  // --- editor-set ---------------------------------------------------------------------------
  Vector3 startRot{0, 0, 0};    ///< Euler angles of the start rotation, degrees
  Vector3 endRot{0, 0, 0};      ///< Euler angles of the end rotation, degrees
  float progress = 0;           ///< 0 at the start, 1 at the end; the editor value is the phase
  float speed = 2;              ///< progress per second
  int dir = 1;                  ///< +1 towards the end, -1 towards the start
  float timeWaitOnStart = 0;
  float timeWaitOnMiddle = 0;
  float timeWaitOnEnd = 0;

  // --- state --------------------------------------------------------------------------------
  int lastDirMiddleWait = -1;   ///< direction of travel at the last middle pause
  float waitT = 0;              ///< remaining pause
  Quaternion rot1{1, 0, 0, 0};  ///< from `startRot`
  Quaternion rot2{1, 0, 0, 0};  ///< from `endRot`

  void Awake() override;
  void Update() override;

 private:
  obstacles::PlatformRider rider_;
};

}  // namespace scramble
