#pragma once
/// `BallsRotating`: swings each direct child like a pendulum about the world Z axis between
/// -65° and +65°: phase `ballProgress[i]` runs between -1 and 1 at 0.6 per second and turns at
/// each end without a pause, and the child's world Euler angles are (0, 0, 65 × phase). One
/// sweep takes 3.33 s. Only as many children move as `ballProgress` has entries; a list longer
/// than the children is cut to their number (with a log line).

#include "platform/engine.h"

#include <vector>

namespace scramble {

class BallsRotating : public Component {
 public:
  std::vector<Ref<Object>> balls;   ///< the direct children, filled when created
  std::vector<float> ballProgress;  ///< editor-set: one phase in -1..1 per moving ball
  std::vector<int> ballDir;         ///< one per child, all +1 when created

  static constexpr float kRate = 0.6f;
  static constexpr float kMaxAngle = 65;

  void Awake() override;
  void Update() override;
};

}  // namespace scramble
