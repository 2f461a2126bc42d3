/*
 * Holds input set by code and replays it into each frame that polls it. Held keys and axis values
 * persist until they are released or cleared, while taps last for one poll.
 */
#include "platform/touch/ScriptedInput.h"

#include <algorithm>
#include <cmath>

namespace scramble {

void ScriptedInput::SetAxis(std::string_view name, float value) {
  if (!std::isfinite(value)) return;
  for (auto& [n, v] : axes_) {
    if (n == name) {
      v = value;
      return;
    }
  }
  axes_.emplace_back(std::string(name), value);
}

void ScriptedInput::ClearAxes() { axes_.clear(); }

void ScriptedInput::Hold(KeyCode key) {
  if (!IsTrackedKey(key)) return;
  // Stored once, so a single Release undoes repeated Hold calls.
  if (std::find(held_.begin(), held_.end(), key) == held_.end()) held_.push_back(key);
}

void ScriptedInput::Release(KeyCode key) { held_.erase(std::remove(held_.begin(), held_.end(), key), held_.end()); }

void ScriptedInput::Tap(KeyCode key) {
  if (!IsTrackedKey(key)) return;
  taps_.push_back(key);
}

void ScriptedInput::ReleaseAll() {
  held_.clear();
  taps_.clear();
  axes_.clear();
}

void ScriptedInput::Poll(InputFrame& frame) {
  for (KeyCode k : held_) frame.Hold(k);
  for (KeyCode k : taps_) frame.Tap(k);
  // Two taps of one key since the last poll merge into one in the frame.
  taps_.clear();
  for (auto& [n, v] : axes_) frame.SetAxis(n, v);
}

}  // namespace scramble
