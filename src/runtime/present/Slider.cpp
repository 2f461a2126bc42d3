/*
 * Holds a value within a range, in whole numbers if asked. Value changes meet in Apply, which
 * refuses non-finite input, constrains the rest and notifies only on a real change. SetRange and
 * SetWholeNumbers apply the present value again so that it fits the new rules.
 */
#include "platform/ui/Slider.h"

#include "platform/app.h"
#include "platform/engine.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace scramble {

float Slider::Constrain(float value) const {
  // The range may run downwards, but std::clamp requires ordered bounds.
  const float lo = std::min(min_, max_);
  const float hi = std::max(min_, max_);
  value = std::clamp(value, lo, hi);
  if (wholeNumbers_) {
    // A range such as [0.2, 0.8] holds no whole number: the clamped value is the best there is.
    const float wholeLo = std::ceil(lo);
    const float wholeHi = std::floor(hi);
    // Rounding can leave the range, hence the second clamp: in [0.5, 2.6], 2.6 rounds to 3 and
    // comes back to 2.
    if (wholeLo <= wholeHi) value = std::clamp(std::round(value), wholeLo, wholeHi);
  }
  return value;
}

void Slider::Apply(float value, bool notify) {
  if (!std::isfinite(value)) {
    Debug::LogError("Slider on \"" + name() + "\": refused a non-finite value; keeping " +
                    std::to_string(value_));
    return;
  }
  const float next = Constrain(value);
  if (next == value_) return;
  value_ = next;
  if (notify) onValueChanged.Invoke(value_);
}

void Slider::SetRange(float min, float max) {
  if (!std::isfinite(min) || !std::isfinite(max)) {
    Debug::LogError("Slider on \"" + name() + "\": the range must be finite; keeping [" +
                    std::to_string(min_) + ", " + std::to_string(max_) + "]");
    return;
  }
  min_ = min;
  max_ = max;
  Apply(value_, true);
}

void Slider::SetWholeNumbers(bool whole) {
  wholeNumbers_ = whole;
  Apply(value_, true);
}

void Slider::SetValue(float value) { Apply(value, true); }

void Slider::SetValueWithoutNotify(float value) { Apply(value, false); }

float Slider::normalizedValue() const {
  // An empty range would divide by zero below. A reversed one works, as both signs cancel: from 10
  // to 0, a value of 4 gives -6 / -10 = 0.6.
  if (min_ == max_) return 0;
  return std::clamp((value_ - min_) / (max_ - min_), 0.0f, 1.0f);
}

bool Slider::Slide(float value) {
  if (!IsInteractable()) return false;
  SetValue(value);
  return true;
}

}  // namespace scramble
