#pragma once
/// `UiPainter`: draws a world's interface through Dear ImGui and hands the player's pointer and
/// keyboard actions to its widgets.
///
/// Where each widget goes is the layout's (UiLayout.h); the painter draws the laid-out widgets
/// (UiPaint.cpp), operates them with the pointer (UiInput.cpp) and passes typing to the focused
/// field (UiTextEditing.cpp). Labels that stand in the 3D world (on an object placed away from
/// its parent, or under a renderer, a body or a camera) are drawn at their place on screen, as
/// name tags. Labels read against what is behind them: on a panel or a button face the letters
/// take a colour that contrasts with it; over the 3D view they sit on a small dark plate.
///
/// An interface object with an animator is a pop-up whose clip shows it and takes it away (the
/// countdown, the checkpoint alert): it is drawn for `kPopUpSeconds` of game time from when it
/// is shown or one of its triggers fires.
///
/// A full-screen advert of the advert service is drawn over everything, as a house advert with
/// its countdown and its close button; a banner is a strip at its edge of the screen.
///
/// A label that shows its latest lines (a log) scrolls back with the wheel over it or its panel,
/// as far as its oldest line; lines that arrive meanwhile leave the view where it is, and a mark
/// at its foot says newer lines are below.
///
/// The immediate-mode controls (`GUI::Calls()`) are drawn at their own rectangles.

#include "client/FrameRecord.h"
#include "client/UiLayout.h"
#include "platform/engine.h"
#include "platform/ui.h"

#include <functional>
#include <optional>
#include <string>
#include <vector>

struct ImDrawList;

namespace scramble {
class Animator;
}

namespace scramble::client {

/// Where the 3D view of the frame puts world points on screen, for the name tags.
struct WorldView {
  std::function<std::optional<Vector2>(const Vector3&)> project;  ///< none when behind the camera
  Vector3 cameraPosition{0, 0, 0};
  /// The OpenGL texture (rows bottom-up) that shows a picture asset, by its sprite name, for a
  /// frame of that width-to-height ratio; 0 when there is none (the picture is then a plain
  /// rectangle in its colour).
  std::function<unsigned(const std::string&, float)> picture;
};

/// The pointer as the window saw it this frame.
struct PointerState {
  Vector2 position{-1, -1};
  bool down = false;      ///< primary button held
  bool pressed = false;   ///< went down this frame
  bool released = false;  ///< went up this frame
  /// Wheel notches turned this frame: positive away from the player (a log scrolls back to
  /// older lines), negative toward them.
  float wheel = 0;
};

class UiPainter {
 public:
  /// Loads the fonts into ImGui's atlas; call after ImGui's context exists and before the
  /// backend builds its font texture.
  UiPainter();

  /// Lays out, draws and operates the current world's interface for one frame.
  void Draw(int width, int height, const PointerState& pointer, const WorldView& view, FrameRecord& record);

  /// Typed text and editing keys for the focused input field; returns whether a field took it.
  bool Type(std::string_view utf8);
  bool EditKey(KeyCode key);
  /// Whether typing goes to a text control (an input field or a focused immediate-mode field),
  /// so the game's own keys should stay quiet.
  static bool TypingFocused();

  static constexpr double kPopUpSeconds = 4;
  /// Lines a log scrolls per wheel notch.
  static constexpr int kWheelLines = 3;

 private:
  struct PopUp {
    Ref<Animator> animator;
    int fired = 0;
    double since = 0;
    bool seen = false;            // shown in this frame's pass
    bool shownLastFrame = false;
  };
  /// What the pointer can reach: a widget, or a modal panel that takes clicks (no object).
  /// How far back a log (a label that shows its latest lines) is scrolled.
  struct LogScroll {
    Ref<Object> object;
    int linesBack = 0;
    int lines = 0;  // the log's lines when last drawn
  };
  struct Interactive {
    Ref<Object> object;
    Rect rect;
    std::function<void()> click;  // a control of the painter's own (the advert's close)
  };
  bool Faded(Object& object);
  void Paint(UiNode& node, ImDrawList& list, FrameRecord& record, std::optional<Color> behind);
  void PaintLabel(UiNode& node, const Rect& rect, ImDrawList& list, FrameRecord& record, std::optional<Color> behind);
  void DrawWorldLabels(const WorldView& view, ImDrawList& list, FrameRecord& record);
  void DrawGuiCalls(ImDrawList& list, FrameRecord& record);
  void DrawAdverts(int width, int height, ImDrawList& list, FrameRecord& record);
  void DrawShellNotices(int width, int height, ImDrawList& list, FrameRecord& record);
  void DrawOpenDropdown();
  void Operate(const PointerState& pointer);
  void NoteWidget(const UiNode& node, const char* kind, FrameRecord& record);
  void NoteText(FrameRecord& record, DrawnText text);
  void MarkCoveredWidgets(FrameRecord& record) const;

  LogScroll& ScrollOf(Object& log);

  std::vector<PopUp> popUps_;
  std::vector<LogScroll> logScrolls_;
  PointerState pointer_;        // this frame's
  std::optional<Rect> panel_;   // the panel whose children are being painted
  std::function<unsigned(const std::string&, float)> picture_;  // this frame's view's pictures
  float scale_ = 1;
  std::vector<Interactive> interactive_;
  std::vector<std::size_t> textMarks_;  // for each text recorded, how many widgets were recorded before it
  Ref<Object> pressedOn_;
  Ref<Object> openDropdown_;
  Rect openDropdownRect_;
  float dropdownRowsTop_ = 0;  // the open list's first row: below the drop-down, or above it near the bottom
  std::function<void()> pressedOwn_;
};

}  // namespace scramble::client
