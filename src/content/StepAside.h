#pragma once
/// `StepAside`: while `shownInstead` shows, `steps` is hidden (two sets of buttons for the same
/// place, one at a time); when it goes, `steps` shows again.

#include "platform/engine.h"

namespace scramble::content {

class StepAside : public Component {
 public:
  Ref<Object> steps;
  Ref<Object> shownInstead;

  void Update() override {
    if (!steps) return;
    const bool other = shownInstead && shownInstead->activeInHierarchy();
    if (steps->activeSelf() == other) steps->SetActive(!other);
  }
};

}  // namespace scramble::content
