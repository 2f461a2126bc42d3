#pragma once
/// `TouchControls`: the current world's input, as sampled at the start of this frame.

#include "platform/touch/InputSource.h"
#include "platform/keys.h"

#include <memory>
#include <string_view>

namespace scramble {

class ScriptedInput;

struct TouchControls {
  /// The axis value eased towards the raw one (at 3 units per second; snaps to 0 when the raw
  /// value changes sign). 0 for an axis nobody reports.
  static float GetAxis(std::string_view name);
  /// The axis as the sources reported it this frame.
  static float GetAxisRaw(std::string_view name);

  /// Held this frame.
  static bool GetKey(KeyCode key);
  /// Went down this frame (held now, not in the previous frame).
  static bool GetKeyDown(KeyCode key);
  /// Went up this frame (held in the previous frame, not now).
  static bool GetKeyUp(KeyCode key);

  /// Plugs a source into the current world; it is polled from the next frame on.
  static void AddSource(std::shared_ptr<InputSource> source);
  static void RemoveSource(const InputSource* source);
  /// The current world's scripted source, plugged in on first use.
  static ScriptedInput& Scripted();
};

}  // namespace scramble
