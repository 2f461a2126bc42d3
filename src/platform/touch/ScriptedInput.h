#pragma once
/// `ScriptedInput`: an input source driven by code, for tests and bots.
///
///   ScriptedInput& input = TouchControls::Scripted();
///   input.SetAxis("Vertical", 1);   // run forward until told otherwise
///   input.Tap(KeyCode::Space);          // one jump press: down this frame, up the next

#include "platform/touch/InputSource.h"

#include <string>
#include <vector>

namespace scramble {

class ScriptedInput : public InputSource {
 public:
  /// Holds an axis at a value until changed (0 lets go).
  void SetAxis(std::string_view name, float value);
  void ClearAxes();
  /// Holds a key until Release.
  void Hold(KeyCode key);
  void Release(KeyCode key);
  /// Presses and releases a key before the next frame.
  void Tap(KeyCode key);
  /// Lets go of every key and axis.
  void ReleaseAll();

  void Poll(InputFrame& frame) override;

 private:
  std::vector<KeyCode> held_;
  std::vector<KeyCode> taps_;
  std::vector<std::pair<std::string, float>> axes_;
};

}  // namespace scramble
