// Typing into the interface: the focused input field takes the typed text and its editing keys.
#include "client/UiPainter.h"

namespace scramble::client {

bool UiPainter::TypingFocused() {
  if (EventSystem::focusedInputField()) return true;
  if (GUI::GetNameOfFocusedControl().empty()) return false;
  for (const GuiCall& call : GUI::Calls()) {
    if (call.kind == GuiCall::Kind::TextField && call.focused) return true;
  }
  return false;
}

bool UiPainter::Type(std::string_view utf8) {
  InputField* field = EventSystem::focusedInputField();
  if (!field) return false;
  field->Type(utf8);
  return true;
}

bool UiPainter::EditKey(KeyCode key) {
  InputField* field = EventSystem::focusedInputField();
  if (!field) return false;
  if (key == KeyCode::Backspace) field->Backspace();
  else if (key == KeyCode::Return) field->Submit();
  else if (key == KeyCode::Escape) field->DeactivateInputField();
  else return false;
  return true;
}

}  // namespace scramble::client
