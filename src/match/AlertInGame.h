#pragma once
/// `AlertInGame`: the round scene's checkpoint alert.
///
/// One per round HUD; it publishes itself as the instance when it is created. The checkpoint
/// (on the avatar's side) calls `CheckpointUI()` when the local avatar passes one.

#include "platform/engine.h"

namespace scramble {

class AlertInGame : public Component {
 public:
  static inline PerWorld<Ref<AlertInGame>> instance;

  /// Editor-set panel with an animation controller that has the trigger "show".
  Ref<Object> checkpointGO;

  void Awake() override;

  /// Shows the checkpoint panel and fires its "show" trigger. Without an instance, nothing.
  static void CheckpointUI();
};

}  // namespace scramble
