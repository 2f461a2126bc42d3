#pragma once
/// `MovingBouncePart`: slides its object to and fro along its local X (or Y) axis between
/// `minX` and `maxX` at `speed` local units per second, pausing `waitTimeOnMin` /
/// `waitTimeOnMax` seconds at the ends. A start outside the limits is clamped to the nearer one
/// on the first moving frame, and the direction reverses there.
///
/// A local avatar standing on the moving piece (or on anything under it) rides along.

#include "obstacles/PlatformRider.h"
#include "platform/engine.h"

namespace scramble {

class MovingBouncePart : public Component {
 public:
  // --- editor-set ---------------------------------------------------------------------------
  int dir = 1;                 ///< direction of travel, +1 or -1
  float speed = 1;             ///< local units per second
  float minX = -12.7f;         ///< lower limit of the travelled coordinate
  float maxX = -3.4f;          ///< upper limit
  float waitTimeOnMin = 0;     ///< pause after reaching `minX`, seconds
  float waitTimeOnMax = 0;     ///< pause after reaching `maxX`, seconds
  bool useYCoords = false;     ///< travel along local Y instead of local X

  // --- state --------------------------------------------------------------------------------
  float waitT = 0;                 ///< remaining pause
  float x = 0;                     ///< current travelled coordinate
  Vector3 defPos{0, 0, 0};         ///< local position with the travelled coordinate zeroed

  void Awake() override;
  void Update() override;

 private:
  Vector3 axis_{1, 0, 0};
  obstacles::PlatformRider rider_;
};

}  // namespace scramble
