#pragma once
/// `Checkpoint`: a trigger volume on a race map that moves the local player's respawn point.
///
/// When the locally owned avatar (the only body with a movement controller) enters it, that
/// avatar's `PlayerDeathHandler.nextSpawnPos` becomes the checkpoint's position, the checkpoint
/// alert shows, and the checkpoint's parent object (its own object when it has none) is hidden,
/// so each checkpoint takes effect once per peer. Remote copies change nothing.

#include "platform/engine.h"

namespace scramble {

class Checkpoint : public Component {
 public:
  void OnTriggerEnter(Collider& other) override;
};

}  // namespace scramble
