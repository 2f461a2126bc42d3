/*
 * Keeps a selected index inside a list of options. Changes of the index go through Apply, which
 * clamps it, ignores a call that changes nothing and notifies on request.
 */
#include "platform/ui/Dropdown.h"

#include <algorithm>

namespace scramble {

int Dropdown::Constrain(int index) const {
  if (options_.empty()) return 0;
  return std::clamp(index, 0, static_cast<int>(options_.size()) - 1);
}

void Dropdown::Apply(int index, bool notify) {
  const int next = Constrain(index);
  if (next == value_) return;
  value_ = next;
  if (notify) onValueChanged.Invoke(value_);
}

void Dropdown::SetOptions(std::vector<std::string> options) {
  options_ = std::move(options);
  Apply(value_, true);
}

void Dropdown::AddOptions(const std::vector<std::string>& options) {
  // No Apply is needed here: a longer list cannot push a valid index out of range.
  options_.insert(options_.end(), options.begin(), options.end());
}

void Dropdown::ClearOptions() {
  options_.clear();
  Apply(value_, true);
}

void Dropdown::SetValue(int index) { Apply(index, true); }

void Dropdown::SetValueWithoutNotify(int index) { Apply(index, false); }

std::string Dropdown::captionText() const {
  return options_.empty() ? std::string() : options_[static_cast<std::size_t>(value_)];
}

bool Dropdown::Choose(int index) {
  // A choice outside the list is refused, where SetValue would clamp it. Choosing the option
  // already selected still returns true, though no event is raised.
  if (!IsInteractable() || index < 0 || index >= static_cast<int>(options_.size())) return false;
  SetValue(index);
  return true;
}

}  // namespace scramble
