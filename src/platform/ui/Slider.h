#pragma once
/// `Slider`: a value within a range, 0 to 1 by default.
///
/// Every value it is given is clamped into the range (and rounded with `wholeNumbers`), so a
/// stored setting outside the range comes back clamped. Non-finite values are refused with an
/// error log line. `onValueChanged` runs with the new value whenever the value changes,
/// including when a new range moves it.

#include "platform/ui/Selectable.h"
#include "platform/ui/UiEvent.h"

namespace scramble {

class Slider : public Selectable {
 public:
  UiEvent<float> onValueChanged;

  float minValue() const { return min_; }
  float maxValue() const { return max_; }
  /// Sets the range (either order: the value stays between the two) and re-clamps the value.
  void SetRange(float min, float max);
  bool wholeNumbers() const { return wholeNumbers_; }
  void SetWholeNumbers(bool whole);

  float value() const { return value_; }
  void SetValue(float value);
  void SetValueWithoutNotify(float value);
  /// Where the value lies in the range, 0 to 1 (0 for an empty range).
  float normalizedValue() const;

  /// The player drags the handle to `value`, if the slider is interactable.
  bool Slide(float value);

 private:
  float Constrain(float value) const;
  void Apply(float value, bool notify);

  float min_ = 0;
  float max_ = 1;
  bool wholeNumbers_ = false;
  float value_ = 0;
};

}  // namespace scramble
