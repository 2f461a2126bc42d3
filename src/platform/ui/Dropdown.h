#pragma once
/// `Dropdown`: a choice of one option by index.
///
/// The value is always a valid index (0 when there are no options): values outside the list
/// are clamped into it. `onValueChanged` runs with the new index whenever it changes.

#include "platform/ui/Selectable.h"
#include "platform/ui/UiEvent.h"

#include <string>
#include <vector>

namespace scramble {

class Dropdown : public Selectable {
 public:
  UiEvent<int> onValueChanged;

  const std::vector<std::string>& options() const { return options_; }
  /// Replaces the options; the value is clamped into the new list.
  void SetOptions(std::vector<std::string> options);
  void AddOptions(const std::vector<std::string>& options);
  void ClearOptions();

  int value() const { return value_; }
  void SetValue(int index);
  void SetValueWithoutNotify(int index);
  /// The chosen option's text, "" without options.
  std::string captionText() const;

  /// The player picks option `index`, if the drop-down is interactable and the index exists.
  bool Choose(int index);

 private:
  int Constrain(int index) const;
  void Apply(int index, bool notify);

  std::vector<std::string> options_;
  int value_ = 0;
};

}  // namespace scramble
