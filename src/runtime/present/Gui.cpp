/*
 * Runs the immediate-mode controls against the current world's UiState. Input calls put events on
 * its queue, OnBeginFrame moves one of them into the current event, and the controls called after
 * that append themselves to the recorded calls. A text field also applies the current event to the
 * text it is given and returns the result. The caller has to pass that result in again on the next
 * pass, because no control reads its text back from the state.
 */
#include "platform/ui/Gui.h"

#include "platform/app.h"
#include "runtime/present/UiState.h"
#include "platform/utf8.h"

#include <string>
#include <utility>

namespace scramble {

// At most one event leaves the queue per frame, so three queued key presses take three frames.
// With an empty queue the current event is reset, or the last key would act again. Focus by name
// survives the frame, while a name that no control took does not.
void UiState::OnBeginFrame() {
  calls.clear();
  nextControlName.clear();
  if (queue.empty()) {
    current = GuiEvent{};
  } else {
    current = queue.front();
    queue.pop_front();
  }
}

namespace {

// Taking the name empties it, so it applies to one control only. Labels and boxes take it too: a
// name set before a label never reaches the text field after it.
std::string TakeName(UiState& ui) { return std::exchange(ui.nextControlName, {}); }

void Record(GuiCall::Kind kind, const Rect& rect, std::string text, const GUIStyle& style) {
  UiState& ui = UiState::Current();
  ui.calls.push_back(GuiCall{kind, rect, std::move(text), style, TakeName(ui), false, -1});
}

bool Typable(char32_t c) { return c >= 0x20 && c != 0x7F; }

// A full queue refuses the new event and keeps the older ones in order.
bool Enqueue(GuiEvent event) {
  UiState& ui = UiState::Current();
  if (ui.queue.size() >= GuiInput::kQueueLimit) {
    Debug::LogWarning("GuiInput: the event queue is full (" +
                      std::to_string(GuiInput::kQueueLimit) +
                      " events); dropping input until frames hand some out");
    return false;
  }
  ui.queue.push_back(event);
  return true;
}

}  // namespace

GuiEvent& GuiEvent::current() { return UiState::Current().current; }

void GUI::Label(const Rect& rect, std::string_view text) { Label(rect, text, skin().label); }

void GUI::Label(const Rect& rect, std::string_view text, const GUIStyle& style) {
  Record(GuiCall::Kind::Label, rect, utf8::Sanitize(text), style);
}

void GUI::Box(const Rect& rect, std::string_view text) {
  Record(GuiCall::Kind::Box, rect, utf8::Sanitize(text), skin().box);
}

std::string GUI::TextField(const Rect& rect, std::string_view text, int maxLength) {
  return TextField(rect, text, maxLength, skin().textField);
}

std::string GUI::TextField(const Rect& rect, std::string_view text, int maxLength,
                           const GUIStyle& style) {
  UiState& ui = UiState::Current();
  std::string name = TakeName(ui);
  std::string value = utf8::Sanitize(text);
  const bool limited = maxLength >= 0;
  const auto limit = static_cast<std::size_t>(limited ? maxLength : 0);
  // An unnamed field never has focus; without the first test its empty name would equal an empty
  // focusedControl.
  const bool focused = !name.empty() && name == ui.focusedControl;
  GuiEvent& event = ui.current;
  if (focused && event.type == GuiEventType::KeyDown) {
    if (event.keyCode == KeyCode::Backspace) {
      utf8::PopBack(value);
      event.Use();
    } else if (Typable(event.character)) {
      // A full field still uses up the key: with a limit of 3, "abc" plus d stays "abc" and the
      // event is marked used.
      if (!limited || utf8::Length(value) < limit) utf8::Append(value, event.character);
      event.Use();
    }
  }
  // Also cuts text that was passed in too long. A negative maxLength means no limit, while 0
  // leaves the text empty.
  if (limited) utf8::Truncate(value, limit);
  ui.calls.push_back(
      GuiCall{GuiCall::Kind::TextField, rect, value, style, std::move(name), focused, maxLength});
  return value;
}

void GUI::SetNextControlName(std::string name) { UiState::Current().nextControlName = std::move(name); }

void GUI::FocusControl(std::string name) { UiState::Current().focusedControl = std::move(name); }

const std::string& GUI::GetNameOfFocusedControl() { return UiState::Current().focusedControl; }

const std::vector<GuiCall>& GUI::Calls() { return UiState::Current().calls; }

void GuiInput::KeyDown(KeyCode key, char32_t character) {
  Enqueue(GuiEvent{GuiEventType::KeyDown, key, character});
}

void GuiInput::KeyUp(KeyCode key) { Enqueue(GuiEvent{GuiEventType::KeyUp, key, 0}); }

// Each code point becomes its own key press without a key code. The first refused event ends the
// loop, so the start of the text stays queued and the warning is logged once per call.
void GuiInput::Type(std::string_view text) {
  for (std::size_t pos = 0; pos < text.size();) {
    if (!Enqueue(GuiEvent{GuiEventType::KeyDown, KeyCode::None, utf8::Next(text, pos)})) return;
  }
}

std::size_t GuiInput::pending() { return UiState::Current().queue.size(); }

}  // namespace scramble
