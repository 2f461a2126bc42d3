#pragma once
// The per-world interface state: keyboard focus among input fields, the immediate-mode
// interface's event queue and recorded controls, the cursor and the screen size.

#include "platform/engine.h"
#include "platform/ui.h"

#include <deque>
#include <string>
#include <vector>

namespace scramble {

class UiState final : public WorldService {
 public:
  explicit UiState(World&) {}
  static UiState& Of(World& world) { return world.Service<UiState>(); }
  static UiState& Current() { return Of(World::Current()); }

  /// Hands out the next queued event as this frame's current event and starts a new pass.
  void OnBeginFrame() override;

  Ref<InputField> focusedField;

  std::deque<GuiEvent> queue;
  GuiEvent current;
  std::vector<GuiCall> calls;
  std::string focusedControl;
  std::string nextControlName;

  bool cursorVisible = true;
  CursorLockMode cursorLock = CursorLockMode::None;
  int screenWidth = 1920;
  int screenHeight = 1080;
};

}  // namespace scramble
