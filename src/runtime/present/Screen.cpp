/*
 * Holds the screen size in the current world's UiState. SetResolution stores both sides or
 * neither: if either is below 1, it logs an error and keeps the old size.
 */
#include "platform/ui/Screen.h"

#include "platform/app.h"
#include "runtime/present/UiState.h"

#include <string>

namespace scramble {

int Screen::width() { return UiState::Current().screenWidth; }
int Screen::height() { return UiState::Current().screenHeight; }

void Screen::SetResolution(int width, int height) {
  UiState& ui = UiState::Current();
  if (width < 1 || height < 1) {
    Debug::LogError("Screen: a resolution of " + std::to_string(width) + " x " +
                    std::to_string(height) + " is refused; sizes start at 1 pixel");
    return;
  }
  ui.screenWidth = width;
  ui.screenHeight = height;
}

}  // namespace scramble
