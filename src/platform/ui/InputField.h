#pragma once
/// `InputField`: a single-line text the player types into while the field has the keyboard
/// focus.
///
/// At most one field of a world has the focus. `Select()` (or `ActivateInputField()`) gives it
/// to this field at once and ends the editing of the field that had it. Editing ends when the
/// player submits (Return), when another field takes the focus, when `DeactivateInputField()`
/// is called, or when the field is hidden, disabled or made non-interactable; `onEndEdit` then
/// runs with the text. A submit runs `onEndEdit`, then `onSubmit`.
///
/// `characterLimit` counts characters (Unicode code points), not bytes; 0 means no limit. The
/// text never exceeds it: longer texts, typed or set, are cut. Typed text that is not valid
/// UTF-8 has its bad bytes replaced by U+FFFD.

#include "platform/ui/Selectable.h"
#include "platform/ui/UiEvent.h"

#include <string>
#include <string_view>

namespace scramble {

class InputField : public Selectable {
 public:
  UiEvent<std::string> onValueChanged;
  UiEvent<std::string> onEndEdit;
  UiEvent<std::string> onSubmit;

  const std::string& text() const { return text_; }
  /// Sets the text, cut to the limit; runs `onValueChanged` if it changed.
  void SetText(std::string text);
  void SetTextWithoutNotify(std::string text);

  int characterLimit() const { return characterLimit_; }
  /// Negative limits count as 0 (none); the text is cut to a new, lower limit.
  void SetCharacterLimit(int limit);

  /// Interpret rich-text tags when drawing the text (the typed text keeps them as typed).
  bool richText = false;

  // --- focus -------------------------------------------------------------------------------
  /// Whether this field has the keyboard focus (accepts typing).
  bool isFocused() const;
  /// Gives this field the keyboard focus, if it is interactable.
  void Select();
  void ActivateInputField() { Select(); }
  /// Ends editing, if the field has the focus: it loses the focus and `onEndEdit` runs.
  void DeactivateInputField();

  // --- the player --------------------------------------------------------------------------
  /// Types `text` at the end, if the field has the focus; stops at the limit. Returns the
  /// number of characters that went in.
  int Type(std::string_view text);
  /// Deletes the last character, if the field has the focus.
  void Backspace();
  /// Presses Return, if the field has the focus: editing ends and the text is submitted.
  void Submit();

  void OnDisable() override;

 protected:
  void OnInteractableChanged() override;

 private:
  void EndEdit(bool submitted);

  std::string text_;
  int characterLimit_ = 0;
};

}  // namespace scramble
