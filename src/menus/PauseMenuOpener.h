#pragma once
/// `PauseMenuOpener`: shows and hides the pause menu panel on the Escape key, which the
/// on-screen pause button stands for through the touch controls. Nothing else changes: the
/// match goes on while the menu is open.

#include "platform/engine.h"

namespace scramble {

class PauseMenuOpener : public Component {
 public:
  /// Editor value: the menu panel.
  Ref<Object> menu;

  /// Click handler of the menu's resume button.
  void Resume();

  void Update() override;
};

}  // namespace scramble
