#pragma once
/// `RandomText`: at its first frame sets its own text label to one of `randomTexts`, drawn at
/// random (a loading tip, say).

#include "platform/engine.h"

#include <string>
#include <vector>

namespace scramble {

class RandomText : public Component {
 public:
  /// Editor values: at least one text.
  std::vector<std::string> randomTexts;

  void Start() override;
};

}  // namespace scramble
