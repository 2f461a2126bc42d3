#pragma once
/// `PlayerCamera`: the avatar's own camera, inside the avatar's camera rig.
///
/// On the locally owned avatar (its root carries the movement controller) the camera starts
/// switched off and switches itself on after 10 seconds; `PlayerNetManager.EnableControls`
/// switches it on earlier when the round starts. Whichever comes first turns it on. The rig is
/// detached before the avatar is destroyed, so the camera outlives its avatar.

#include "platform/engine.h"

namespace scramble {

class PlayerCamera : public Component {
 public:
  /// Seconds after creation at which the camera switches itself on.
  static constexpr float kSelfEnableDelay = 10;

  void Awake() override;
  /// Switches the camera on (scheduled by name "Enable").
  void Enable();

  const MethodTable* Methods() const override;
};

}  // namespace scramble
