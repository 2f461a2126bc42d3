#pragma once
/// `EnableCursor`: each time its object is shown (a menu), shows the pointer cursor and
/// releases any cursor lock.

#include "platform/engine.h"
#include "platform/ui.h"

namespace scramble {

class EnableCursor : public Component {
 public:
  void OnEnable() override {
    Cursor::SetVisible(true);
    Cursor::SetLockState(CursorLockMode::None);
  }
};

}  // namespace scramble
