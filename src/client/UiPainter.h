#pragma once
/// `UiPainter`: draws a world's interface through Dear ImGui and hands the player's pointer and
/// keyboard actions to its widgets.
///
/// Widgets carry no rectangles of their own, so the painter lays them out from the hierarchy,
/// the way a phone layout stacks them: a button (with its label), a toggle, a slider, a
/// drop-down, an input field, a picture and a text label each take a box sized for their text;
/// an object whose first child is a bare picture gets it as its background (a panel); the
/// children of a panel or of a plain object stack top to bottom, a set of buttons side by side.
/// Loose labels and groups of labels of the interface roots line up along the top of the screen
/// (scores, timers, titles); everything else stacks in a column in the middle of the screen.
/// Labels that stand in the 3D world (on an object placed away from its parent, or under a
/// renderer, a body or a camera) are drawn at their place on screen, as name tags.
///
/// An interface object with an animator is a pop-up whose clip shows it and takes it away (the
/// countdown, the checkpoint alert): it is drawn for `kPopUpSeconds` of game time from when it
/// is shown or one of its triggers fires.
///
/// The immediate-mode controls (`GUI::Calls()`) are drawn at their own rectangles.

#include "client/FrameRecord.h"
#include "platform/engine.h"
#include "platform/ui.h"

#include <functional>
#include <optional>
#include <string>
#include <vector>

struct ImFont;
struct ImDrawList;

namespace scramble {
class Animator;
}

namespace scramble::client {

/// Where the 3D view of the frame puts world points on screen, for the name tags.
struct WorldView {
  std::function<std::optional<Vector2>(const Vector3&)> project;  ///< none when behind the camera
  Vector3 cameraPosition{0, 0, 0};
};

/// The pointer as the window saw it this frame.
struct PointerState {
  Vector2 position{-1, -1};
  bool down = false;      ///< primary button held
  bool pressed = false;   ///< went down this frame
  bool released = false;  ///< went up this frame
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

  struct Node;
  static constexpr double kPopUpSeconds = 4;

 private:
  struct PopUp {
    Ref<Animator> animator;
    int fired = 0;
    double since = 0;
    bool seen = false;            // shown in this frame's pass
    bool shownLastFrame = false;
  };
  bool Faded(Object& object);
  std::vector<PopUp> popUps_;
  struct Interactive {
    Ref<Object> object;
    Rect rect;
  };
  void Paint(Node& node, ImDrawList& list, FrameRecord& record);
  void DrawWorldLabels(const WorldView& view, ImDrawList& list, FrameRecord& record);
  void DrawGuiCalls(ImDrawList& list, FrameRecord& record);
  void Operate(const PointerState& pointer);

  float scale_ = 1;
  std::vector<Interactive> interactive_;
  Ref<Object> pressedOn_;
  Ref<Object> openDropdown_;
  Rect openDropdownRect_;
};

}  // namespace scramble::client
