#pragma once
/// `CountdownText`: counts the start countdown on its label, one step a second from when it is
/// shown: "3", "2", "1", then "GO!" (the player gets control as "GO!" shows).

#include "platform/app.h"
#include "platform/engine.h"
#include "platform/ui.h"

#include <algorithm>

#include <string>
#include <vector>

namespace scramble::content {

class CountdownText : public Component {
 public:
  std::vector<std::string> steps{"3", "2", "1", "GO!"};
  float stepSeconds = 1;

  void OnEnable() override { shownAt_ = Time::time(); Show(); }
  void Update() override { Show(); }

 private:
  void Show() {
    Text* label = GetComponent<Text>();
    if (!label || steps.empty()) return;
    const auto step = static_cast<std::size_t>(std::max(0.0f, Time::time() - shownAt_) / stepSeconds);
    label->text = steps[std::min(step, steps.size() - 1)];
  }
  float shownAt_ = 0;
};

}  // namespace scramble::content
