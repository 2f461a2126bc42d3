/*
 * Collects one frame's keys and axes from several sources, merging them as they arrive: a key
 * counts if one source reports it, and an axis keeps the value furthest from zero.
 */
#include "platform/touch/InputSource.h"

#include <cmath>

namespace scramble {

namespace {
bool Valid(KeyCode key) { return IsTrackedKey(key); }
}  // namespace

void InputFrame::Hold(KeyCode key) {
  if (Valid(key)) held_[static_cast<std::size_t>(key)] = true;
}

void InputFrame::Tap(KeyCode key) {
  if (Valid(key)) tapped_[static_cast<std::size_t>(key)] = true;
}

void InputFrame::SetAxis(std::string_view name, float value) {
  // A stored NaN would stay for the frame, since comparing against it is false.
  if (!std::isfinite(value)) return;
  for (auto& [n, v] : axes_) {
    if (n == name) {
      // Several sources: the strongest one wins.
      if (std::fabs(value) > std::fabs(v)) v = value;
      return;
    }
  }
  axes_.emplace_back(std::string(name), value);
}

bool InputFrame::held(KeyCode key) const { return Valid(key) && held_[static_cast<std::size_t>(key)]; }
bool InputFrame::tapped(KeyCode key) const { return Valid(key) && tapped_[static_cast<std::size_t>(key)]; }

float InputFrame::axis(std::string_view name) const {
  for (auto& [n, v] : axes_) {
    if (n == name) return v;
  }
  return 0;
}

void InputFrame::Clear() {
  held_.reset();
  tapped_.reset();
  axes_.clear();
}

}  // namespace scramble
