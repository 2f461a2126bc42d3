#pragma once
/// `WalkerInput`: where the walker controller gets its steering and jump from.
///
/// The default reads the touch controls: the two steering axes (raw or eased) and whether the
/// jump key is held. Subclasses override the three queries to filter or replace them (an input
/// switch, a chat that captures typing, a bot).

#include "platform/engine.h"
#include "platform/keys.h"

#include <string>

namespace scramble {

class WalkerInput : public Component {
 public:
  // --- editor-set ---------------------------------------------------------------------------
  std::string horizontalAxis = "Horizontal";
  std::string verticalAxis = "Vertical";
  KeyCode jumpKey = KeyCode::Space;
  /// Answer the unsmoothed axis value.
  bool useRawInput = true;

  /// Sideways steering, -1 (left) .. 1 (right).
  virtual float GetHorizontalMovementInput();
  /// Forward steering, -1 (back) .. 1 (forward).
  virtual float GetVerticalMovementInput();
  /// Whether the jump key is held now (the controller jumps once per press).
  virtual bool IsJumpKeyPressed();
};

}  // namespace scramble
