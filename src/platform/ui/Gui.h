#pragma once
/// The immediate-mode interface: controls drawn by components from `OnGUI()`.
///
/// Each frame has one interface pass (the OnGUI calls of the frame) and one current event:
/// the oldest input event queued since the last frame (a key going down or up, a typed
/// character), or a repaint when none is queued. Events are handed out one per frame, in the
/// order they were queued, so a typed word reaches a text field over as many frames as it has
/// characters. The controls drawn in a pass are recorded; `GUI::Calls()` lists those of the
/// latest pass for tests and for the windowed client, which draws them.
///
/// Keyboard focus belongs to a control name: `SetNextControlName` names the next control,
/// `FocusControl` moves the focus. A text field whose name has the focus takes the typed
/// characters and Backspace of the current event (and uses the event up); other keys,
/// Return among them, are left to the component.

#include "platform/keys.h"
#include "platform/ui/Layout.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace scramble {

struct GUIStyle {
  std::string name;
  TextAnchor alignment = TextAnchor::UpperLeft;
  int fontSize = 0;  ///< pixels; 0 for the default size
  friend bool operator==(const GUIStyle&, const GUIStyle&) = default;
};

/// The default look of the controls.
struct GUISkin {
  GUIStyle label{"label", TextAnchor::UpperLeft};
  GUIStyle box{"box", TextAnchor::UpperCenter};
  GUIStyle textField{"textfield", TextAnchor::UpperLeft};
};

enum class GuiEventType : std::uint8_t {
  Repaint,  ///< no input this frame
  KeyDown,
  KeyUp,
  Used,     ///< a control took the event; others should ignore it
};

/// The event the current interface pass handles.
struct GuiEvent {
  GuiEventType type = GuiEventType::Repaint;
  KeyCode keyCode = KeyCode::None;
  char32_t character = 0;  ///< the typed character of a KeyDown, 0 for none

  /// The current world's event of this frame.
  static GuiEvent& current();
  /// Marks the event as taken.
  void Use() { type = GuiEventType::Used; }
};

/// One control drawn in a pass.
struct GuiCall {
  enum class Kind : std::uint8_t { Label, Box, TextField };
  Kind kind;
  Rect rect;
  std::string text;         ///< the text shown (a text field: its value after the call)
  GUIStyle style;
  std::string controlName;  ///< "" when unnamed
  bool focused = false;     ///< a text field with the keyboard focus
  int maxLength = -1;       ///< text fields; -1 for no limit
};

struct GUI {
  static GUISkin skin() { return {}; }

  static void Label(const Rect& rect, std::string_view text);
  static void Label(const Rect& rect, std::string_view text, const GUIStyle& style);
  static void Box(const Rect& rect, std::string_view text);
  /// Draws a one-line text field and returns its new value: `text` with the current event's
  /// typing applied when the field has the focus, cut to `maxLength` characters (code points;
  /// negative: no limit).
  static std::string TextField(const Rect& rect, std::string_view text, int maxLength = -1);
  static std::string TextField(const Rect& rect, std::string_view text, int maxLength,
                               const GUIStyle& style);

  /// Names the next control drawn in this pass.
  static void SetNextControlName(std::string name);
  /// Gives the keyboard focus to the controls named `name` ("" takes it away).
  static void FocusControl(std::string name);
  static const std::string& GetNameOfFocusedControl();

  /// The controls drawn in the latest pass, in drawing order.
  static const std::vector<GuiCall>& Calls();
};

/// Input for the immediate-mode interface, queued by the windowed client or a test and handed
/// out one event per frame. The queue holds at most `kQueueLimit` events; more are dropped with
/// a warning.
struct GuiInput {
  static constexpr std::size_t kQueueLimit = 1024;
  static void KeyDown(KeyCode key, char32_t character = 0);
  static void KeyUp(KeyCode key);
  /// Queues one KeyDown per character of `utf8` (bad bytes become U+FFFD).
  static void Type(std::string_view utf8);
  static std::size_t pending();
};

}  // namespace scramble
