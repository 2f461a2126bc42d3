#pragma once
/// `RemoveAfter`: lets an effect object remove itself `seconds` after its first frame.

#include "platform/engine.h"

namespace scramble::content {

class RemoveAfter : public Component {
 public:
  float seconds = 1;
  void Start() override;
};

}  // namespace scramble::content
