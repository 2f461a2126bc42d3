#pragma once
/// `PlayerAnimation`: the avatar's animation logic on the owner's copy.
///
/// Every frame it copies the walker controller's animation values into the skin model's
/// animation controller (`PlayerNetManager.animator`): "HorizontalSpeed", "ForwardSpeed" and
/// "IsGrounded". The state stream reads them from there; remote copies get them from the
/// stream instead, so this component is among the owner-only `toDestroy`.

#include "platform/engine.h"

namespace scramble {

class PlayerNetManager;
class WalkerController;

class PlayerAnimation : public Component {
 public:
  Ref<WalkerController> walker;
  Ref<PlayerNetManager> net;

  void Awake() override;
  void Update() override;
};

}  // namespace scramble
