#pragma once
/// `WalkerAudio`: the walker's sound hooks, extended by the game.
///
/// The controller on the same object or a parent calls OnJump when it jumps and OnLand when it
/// comes down on the ground; this component calls OnFootstep every `footstepDistance` units
/// that the walker covers on the ground. OnHit is for the game to call. The base hooks play
/// nothing; a subclass plays its clips. A subclass that overrides FixedUpdate calls this
/// class's FixedUpdate so that footsteps keep coming.

#include "platform/engine.h"

namespace scramble {

class WalkerController;

class WalkerAudio : public Component {
 public:
  /// Ground distance between two footsteps, units.
  float footstepDistance = 1.2f;
  /// Walking slower than this makes no footsteps, units/s.
  float footstepMinimumSpeed = 0.5f;

  virtual void OnJump(const Vector3& velocity) { (void)velocity; }
  /// `velocity` is the walker's velocity when it touched down.
  virtual void OnLand(const Vector3& velocity) { (void)velocity; }
  virtual void OnFootstep() {}
  virtual void OnHit() {}

  void FixedUpdate() override;

 private:
  Ref<WalkerController> controller_;
  double nextLookup_ = 0;
  float travelled_ = 0;
};

}  // namespace scramble
