/*
 * Edits a single-line text whose focus lives in the world's UiState, so at most one field per
 * world is being edited. Typing, Backspace and ending an edit do nothing without that focus, while
 * setting the text or limit from code works at any time. Cancelling, submitting, disabling and
 * losing interactability all end in EndEdit, which acts once per edit because it clears the focus
 * first.
 */
#include "platform/ui/InputField.h"

#include "platform/engine.h"
#include "runtime/present/UiState.h"
#include "platform/utf8.h"

#include <cstdint>

namespace scramble {

namespace {

// Sanitizing comes first, so the cut counts replacement characters as well. A limit of 0 means no
// limit.
std::string Fit(std::string_view text, int limit) {
  std::string out = utf8::Sanitize(text);
  if (limit > 0) utf8::Truncate(out, static_cast<std::size_t>(limit));
  return out;
}

}  // namespace

void InputField::SetText(std::string text) {
  std::string next = Fit(text, characterLimit_);
  // Compares after fitting: with limit 3 and text "abc", setting "abcd" changes nothing and raises
  // no event.
  if (next == text_) return;
  text_ = std::move(next);
  onValueChanged.Invoke(text_);
}

void InputField::SetTextWithoutNotify(std::string text) { text_ = Fit(text, characterLimit_); }

void InputField::SetCharacterLimit(int limit) {
  characterLimit_ = limit > 0 ? limit : 0;
  // Cuts the present text to the new limit and notifies only if that shortened it.
  SetText(text_);
}

bool InputField::isFocused() const {
  const UiState* ui = world().FindService<UiState>();
  return ui && ui->focusedField == this;
}

void InputField::Select() {
  if (!IsInteractable()) return;
  UiState& ui = UiState::Of(world());
  InputField* previous = ui.focusedField.get();
  if (previous == this) return;
  // The old field must end its edit while it still holds the focus. If the focus moved first, its
  // isFocused() would be false and its onEndEdit would not run.
  if (previous) previous->DeactivateInputField();
  ui.focusedField = this;
}

void InputField::DeactivateInputField() { EndEdit(false); }

void InputField::EndEdit(bool submitted) {
  if (!isFocused()) return;
  UiState& ui = UiState::Of(world());
  // The focus goes before the handlers run, so a handler that hides the field or selects
  // another one sees a field that is no longer being edited.
  ui.focusedField = nullptr;
  // A copy, so both events carry the same text even if an onEndEdit handler changes the field.
  const std::string text = text_;
  onEndEdit.Invoke(text);
  if (submitted) onSubmit.Invoke(text);
}

int InputField::Type(std::string_view text) {
  if (!isFocused()) return 0;
  const std::string clean = utf8::Sanitize(text);
  std::size_t room = SIZE_MAX;
  if (characterLimit_ > 0) {
    const std::size_t have = utf8::Length(text_);
    room = have >= static_cast<std::size_t>(characterLimit_) ? 0 : characterLimit_ - have;
  }
  std::string typed;
  int count = 0;
  // Skipped control characters use no room: with limit 10 and 8 characters present, "a", a line
  // break and "bc" add "ab" and return 2.
  for (std::size_t pos = 0; pos < clean.size() && static_cast<std::size_t>(count) < room;) {
    const char32_t c = utf8::Next(clean, pos);
    // A single-line field takes no line breaks or other control characters.
    if (c < 0x20 || c == 0x7F) continue;
    utf8::Append(typed, c);
    ++count;
  }
  // One notification covers the whole call, however many characters were added.
  if (count > 0) {
    text_ += typed;
    onValueChanged.Invoke(text_);
  }
  return count;
}

void InputField::Backspace() {
  if (!isFocused() || text_.empty()) return;
  utf8::PopBack(text_);
  onValueChanged.Invoke(text_);
}

void InputField::Submit() { EndEdit(true); }

void InputField::OnDisable() { DeactivateInputField(); }

void InputField::OnInteractableChanged() {
  if (!interactable()) DeactivateInputField();
}

}  // namespace scramble
