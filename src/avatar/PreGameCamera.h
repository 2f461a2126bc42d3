#pragma once
/// `PreGameCamera`: the overview camera that flies over the map before the round and pans over
/// the players in the results scene.
///
/// After waiting `timeToShow` seconds it moves from the pose it had when created to
/// (`endPos`, `endRot`), its phase parameter `progress` growing by `speed` per second. With
/// `secondPhase` it then jumps to `secondPhase_StartPos`, faces the world's forward and slides to
/// `secondPhase_EndPos` at the same rate; otherwise it rests at the end pose. Purely local: no
/// network traffic. The results scene disables it when it shows the winner.

#include "platform/engine.h"

namespace scramble {

class PreGameCamera : public Component {
 public:
  Vector3 endPos{0, 0, 0};
  /// Euler angles in degrees.
  Vector3 endRot{45, 0, 0};
  /// Growth of `progress` per second.
  float speed = 10;
  bool secondPhase = true;
  Vector3 secondPhase_StartPos{-12.5f, 2, 7};
  Vector3 secondPhase_EndPos{12.5f, 2, 7};
  /// Pose when created (world position, Euler angles in degrees).
  Vector3 startPos{0, 0, 0};
  Vector3 startRot{0, 0, 0};
  /// Phase parameter: 0 -> 1 and beyond; clamped where it is used.
  float progress = 0;
  /// The second phase is running.
  bool showPlayers = false;
  /// Seconds to wait before any movement.
  float timeToShow = 1;

  void Awake() override;
  void Update() override;
};

}  // namespace scramble
