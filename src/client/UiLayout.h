#pragma once
/// Where the interface's widgets go on screen.
///
/// The widgets of a world form a tree of nodes built from the hierarchy: a button (with its
/// label), a toggle, a slider, a drop-down, an input field, a picture and a text label are
/// leaves; an object whose first child is a bare picture gets it as its background (a panel);
/// other objects group their children.
///
/// A node whose object has a `RectTransform` stands at that rectangle, relative to the nearest
/// laid-out ancestor or the screen, kept inside the window; the children without one flow
/// inside it (column, row or grid). Nodes of the interface roots without a rectangle anywhere
/// above them are laid out as a phone layout stacks them: loose labels along the top of the
/// screen, everything else in a column in the middle.

#include "client/UiText.h"
#include "platform/engine.h"
#include "platform/ui.h"

#include <imgui.h>

#include <functional>
#include <optional>
#include <vector>

namespace scramble::client {

struct UiNode {
  enum class Kind { Group, Panel, Label, Button, Toggle, Slider, Dropdown, Input, Picture };
  Kind kind = Kind::Group;
  Object* object = nullptr;
  Text* text = nullptr;            ///< the label, or the caption of a control
  RectTransform* layout = nullptr;  ///< its own rectangle, if it has one
  Color background{0, 0, 0, 0};
  std::string sprite;              ///< a picture's asset name, "" for a plain rectangle
  bool row = false;                ///< a set of buttons side by side
  /// A group without a rectangle of its own over children with one: it spans its parent.
  bool spans = false;
  std::vector<UiNode> children;
  ImVec2 size{0, 0};               ///< measured, for the flow
  Rect rect;                       ///< where it is drawn, in screen pixels

  bool Container() const { return kind == Kind::Group || kind == Kind::Panel; }
  bool Interactive() const { return !Container() && kind != Kind::Label && kind != Kind::Picture; }
  bool OnlyLabels() const;
};

/// Whether an object stands in the 3D world (its labels are name tags, not interface).
bool StandsInWorld(const Object& o);

/// The node of an active interface object, or none; `hidden` tells objects not drawn now.
std::optional<UiNode> BuildNode(Object& o, const std::function<bool(Object&)>& hidden);

/// The style of a label's text at `scale` screen pixels per reference pixel.
StyledText TextOf(const Text& t, float scale);

/// Places the interface roots' nodes on a `width` x `height` screen.
void LayOutScreen(std::vector<UiNode>& roots, float width, float height, float scale);

}  // namespace scramble::client
