/*
 * Keeps the cursor's visibility and lock mode in the current world's UiState, so another world has
 * its own pair.
 */
#include "platform/ui/Cursor.h"

#include "runtime/present/UiState.h"

namespace scramble {

bool Cursor::visible() { return UiState::Current().cursorVisible; }
void Cursor::SetVisible(bool visible) { UiState::Current().cursorVisible = visible; }
CursorLockMode Cursor::lockState() { return UiState::Current().cursorLock; }
void Cursor::SetLockState(CursorLockMode mode) { UiState::Current().cursorLock = mode; }

}  // namespace scramble
