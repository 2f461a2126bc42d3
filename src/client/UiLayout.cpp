/*
 * Turns an object hierarchy into a tree of `UiNode`s and gives each node a screen rectangle.
 * `BuildNode` works from the leaves up and decides each node's kind; `LayOutScreen` then starts
 * from the roots. `Measure` finds natural sizes from the bottom up, while `Place` and `Flow` call
 * each other to hand rectangles down. Two flags steer the split: nodes with a `layout` or `spans`
 * get a rectangle from their surroundings, and the rest flow and must be measured first.
 */
#include "client/UiLayout.h"

#include "platform/physics.h"
#include "platform/rendering.h"
#include "platform/touch.h"

#include <algorithm>
#include <cmath>

namespace scramble::client {

// An empty group answers false, since `all_of` alone would call it a group of labels.
bool UiNode::OnlyLabels() const {
  if (kind == Kind::Label) return true;
  if (kind != Kind::Group || children.empty()) return false;
  return std::all_of(children.begin(), children.end(), [](const UiNode& c) { return c.OnlyLabels(); });
}

// Walks from the object up to its root, and the nearest sign decides: a `RectTransform` means
// interface, while a moved position or a 3D component means world. With no sign at all the object
// counts as interface.
bool StandsInWorld(const Object& o) {
  for (const Object* p = &o; p; p = p->parent()) {
    if (p->GetComponent<RectTransform>()) return false;
    if (p->localPosition() != Vector3(0, 0, 0)) return true;
    if (p->GetComponent<MeshRenderer>() || p->GetComponent<Rigidbody>() || p->GetComponent<Collider>() ||
        p->GetComponent<Camera>()) {
      return true;
    }
  }
  return false;
}

// Builds children before their parent, because the parent's kind, `row` and `spans` depend on what
// its children became. Hidden and inactive objects take their whole subtree with them.
std::optional<UiNode> BuildNode(Object& o, const std::function<bool(Object&)>& hidden) {
  if (!o.activeInHierarchy() || StandsInWorld(o) || hidden(o)) return std::nullopt;
  UiNode n;
  n.object = &o;
  n.layout = o.GetComponent<RectTransform>();
  const bool button = o.GetComponent<Button>() || o.GetComponent<TouchButton>();
  if (button || o.GetComponent<Toggle>() || o.GetComponent<Dropdown>() || o.GetComponent<Slider>() ||
      o.GetComponent<InputField>()) {
    // The order matters when an object carries several controls: the first match wins, with
    // buttons first.
    n.kind = button                        ? UiNode::Kind::Button
             : o.GetComponent<Toggle>()    ? UiNode::Kind::Toggle
             : o.GetComponent<Dropdown>()  ? UiNode::Kind::Dropdown
             : o.GetComponent<Slider>()    ? UiNode::Kind::Slider
                                           : UiNode::Kind::Input;
    // A control is a leaf: its children get no nodes, so its caption is found here.
    n.text = o.GetComponentInChildren<Text>();
    if (Image* image = o.GetComponent<Image>()) n.background = image->color;
    return n;
  }
  for (std::size_t i = 0; i < o.childCount(); ++i) {
    if (auto child = BuildNode(*o.GetChild(i), hidden)) n.children.push_back(std::move(*child));
  }
  if (Text* text = o.GetComponent<Text>()) {
    n.text = text;
    if (n.children.empty()) {
      n.kind = UiNode::Kind::Label;
      return n;
    }
    // A text with children cannot stay a leaf. It becomes an extra first child without a
    // rectangle, so it flows with the others and is painted before them.
    UiNode label;
    label.kind = UiNode::Kind::Label;
    label.object = &o;
    label.text = text;
    n.children.insert(n.children.begin(), std::move(label));
    n.text = nullptr;
  }
  if (Image* image = o.GetComponent<Image>()) {
    if (n.children.empty()) {
      n.kind = UiNode::Kind::Picture;
      n.background = image->color;
      if (image->sprite) n.sprite = image->sprite->name;
      return n;
    }
    n.kind = UiNode::Kind::Panel;
    n.background = image->color;
  }
  // A bare picture without a rectangle, first among others, is the group's background.
  if (n.children.size() >= 2 && n.children.front().kind == UiNode::Kind::Picture && !n.children.front().layout) {
    // Copied before the erase below destroys the child that holds the colour.
    n.background = n.children.front().background;
    n.kind = UiNode::Kind::Panel;
    n.children.erase(n.children.begin());
  }
  // An empty group is dropped unless it has a rectangle of its own.
  if (n.children.empty()) return n.layout ? std::optional<UiNode>(std::move(n)) : std::nullopt;
  // Two or more buttons without rectangles stand side by side; one child of another kind turns the
  // group back into a column.
  n.row = n.children.size() >= 2 && std::all_of(n.children.begin(), n.children.end(),
                                                 [](const UiNode& c) { return c.kind == UiNode::Kind::Button && !c.layout; });
  // Passed up through every group without a rectangle, so a deep child with one is still resolved
  // against the nearest real rectangle and not a measured one.
  n.spans = !n.layout && std::any_of(n.children.begin(), n.children.end(),
                                     [](const UiNode& c) { return c.layout || c.spans; });
  return n;
}

StyledText TextOf(const Text& t, float scale) {
  return Style(t.text, t.richText, t.color, static_cast<float>(t.fontSize), scale);
}

namespace {

// Nodes that take no part in their parent's flow, neither in its measured size nor in its spacing.
bool Positioned(const UiNode& n) { return n.layout || n.spans; }

float Padding(const UiNode& n, float s) {
  if (n.layout) return n.layout->padding * s;
  return n.kind == UiNode::Kind::Panel ? 16 * s : 0;
}
float Spacing(const UiNode& n, float s) { return (n.layout ? n.layout->spacing : 8) * s; }

ImVec2 CaptionSize(const UiNode& n, float s) {
  // A control without a caption still gets room for a short key name.
  return n.text ? Measure(TextOf(*n.text, s)) : ImVec2(28 * s, 20 * s);
}

// Sets `n.size`, the natural size at scale `s`, children first. `maxWidth` limits the width at
// which labels wrap and caps the result; the height is free to grow.
void Measure(UiNode& n, float s, float maxWidth) {
  const float pad = 12 * s;
  switch (n.kind) {
    case UiNode::Kind::Label: n.size = Measure(Wrapped(TextOf(*n.text, s), maxWidth)); break;
    case UiNode::Kind::Button: {
      const ImVec2 t = CaptionSize(n, s);
      // Minimum sizes keep short captions easy to hit: a caption of 100 x 24 at scale 1 gives 140
      // x 44, not 124 x 36.
      n.size = ImVec2(std::max(t.x + 2 * pad, 140 * s), std::max(t.y + pad, 44 * s));
      break;
    }
    case UiNode::Kind::Toggle: {
      const ImVec2 t = CaptionSize(n, s);
      // 38 is the box of 28 and the gap of 10 that `Paint` puts before the caption.
      n.size = ImVec2(38 * s + t.x, std::max(32 * s, t.y));
      break;
    }
    case UiNode::Kind::Slider: n.size = ImVec2(240 * s, 30 * s); break;
    case UiNode::Kind::Dropdown: n.size = ImVec2(240 * s, 40 * s); break;
    case UiNode::Kind::Input: n.size = ImVec2(320 * s, 40 * s); break;
    case UiNode::Kind::Picture: n.size = ImVec2(150 * s, 84 * s); break;
    case UiNode::Kind::Group:
    case UiNode::Kind::Panel: {
      const float inner = Padding(n, s);
      float w = 0, h = 0;
      int flowing = 0;
      for (UiNode& c : n.children) {
        if (Positioned(c)) continue;
        Measure(c, s, maxWidth - 2 * inner);
        ++flowing;
        if (n.row) {
          w += c.size.x;
          h = std::max(h, c.size.y);
        } else {
          w = std::max(w, c.size.x);
          h += c.size.y;
        }
      }
      // Gaps lie between flowing children, so the count is held at zero when there are none.
      const float gaps = Spacing(n, s) * static_cast<float>(std::max(flowing - 1, 0));
      if (n.row) w += gaps; else h += gaps;
      n.size = ImVec2(w + 2 * inner, h + 2 * inner);
      break;
    }
  }
  // The lower bound of 1 covers a `maxWidth` that padding has used up.
  n.size.x = std::min(n.size.x, std::max(maxWidth, 1.0f));
}

void Place(UiNode& n, const Rect& rect, float s, const Rect& screen);

/// Lengths shrunk in proportion when they and their gaps do not fit in `room`.
float FitFactor(float lengths, float gaps, float room) {
  // Gaps keep their size and the lengths give way: 300 of lengths and 20 of gaps in 260 give 240 /
  // 300 = 0.8. The test on `lengths` avoids a division by zero.
  return lengths + gaps > room && lengths > 0 ? std::max(0.0f, room - gaps) / lengths : 1.0f;
}

// Places the children that have no rectangle of their own inside `rect`. A given rectangle is
// filled and its content shrunk to fit; a measured one already matches its content.
void Flow(UiNode& n, const Rect& rect, float s, const Rect& screen) {
  std::vector<UiNode*> flowing;
  for (UiNode& c : n.children) {
    if (!Positioned(c)) flowing.push_back(&c);
  }
  if (flowing.empty()) return;
  const float pad = Padding(n, s);
  float gap = Spacing(n, s);
  const Rect inner{rect.x + pad, rect.y + pad, std::max(0.0f, rect.width - 2 * pad), std::max(0.0f, rect.height - 2 * pad)};
  const RectTransform::Flow flow =
      n.layout ? n.layout->flow : n.row ? RectTransform::Flow::Row : RectTransform::Flow::Column;
  const bool fixed = n.layout != nullptr;  // a rectangle given, not measured from the children
  // Measured again even if the parent's `Measure` did so, because the width available is known
  // only now.
  for (UiNode* c : flowing) Measure(*c, s, inner.width);
  const float count = static_cast<float>(flowing.size());
  switch (flow) {
    case RectTransform::Flow::Column: {
      float heights = 0;
      for (UiNode* c : flowing) heights += c->size.y;
      // The gap gives way before the children do. With three children of 80 and a gap of 8 in a
      // height of 200, the gap falls to 4 and the factor is (200 - 8) / 240 = 0.8.
      if (fixed && heights + gap * (count - 1) > inner.height) gap = std::min(gap, inner.height * 0.02f);
      const float factor = fixed ? FitFactor(heights, gap * (count - 1), inner.height) : 1.0f;
      const float total = heights * factor + gap * (count - 1);
      float y = inner.y + (fixed ? std::max(0.0f, inner.height - total) * 0.5f : 0.0f);
      for (UiNode* c : flowing) {
        const float w = fixed ? inner.width : std::min(c->size.x, inner.width);
        const float h = c->size.y * factor;
        Place(*c, Rect{inner.x + (inner.width - w) * 0.5f, y, w, h}, s, screen);
        y += h + gap;
      }
      break;
    }
    case RectTransform::Flow::Row: {
      float widths = 0;
      for (UiNode* c : flowing) widths += c->size.x;
      // A row shrinks in a measured group too, since its width may have been capped at `maxWidth`.
      const float factor = FitFactor(widths, gap * (count - 1), inner.width);
      const float total = widths * factor + gap * (count - 1);
      float x = inner.x + std::max(0.0f, inner.width - total) * 0.5f;
      for (UiNode* c : flowing) {
        const float w = c->size.x * factor;
        const float h = fixed ? std::min(c->size.y, inner.height) : c->size.y;
        Place(*c, Rect{x, inner.y + (inner.height - h) * 0.5f, w, h}, s, screen);
        x += w + gap;
      }
      break;
    }
    case RectTransform::Flow::Grid: {
      // `n.layout` is set here: without one, the flow chosen above is a row or a column.
      const ImVec2 cell(n.layout->cellSize.x * s, n.layout->cellSize.y * s);
      // The added gap makes up for the last column having none: with cells of 150 and a gap of 8,
      // a width of 500 gives 508 / 158, so 3 columns. At least one is kept, however narrow the
      // room.
      const int columns = std::max(1, static_cast<int>(std::floor((inner.width + gap) / (cell.x + gap))));
      // A single short line is centred by the cells it has, not by the columns that would fit.
      const int used = std::min(columns, static_cast<int>(flowing.size()));
      const float blockWidth = static_cast<float>(used) * (cell.x + gap) - gap;
      const float x0 = inner.x + std::max(0.0f, inner.width - blockWidth) * 0.5f;
      for (std::size_t i = 0; i < flowing.size(); ++i) {
        const int column = static_cast<int>(i) % columns, line = static_cast<int>(i) / columns;
        Place(*flowing[i], Rect{x0 + static_cast<float>(column) * (cell.x + gap), inner.y + static_cast<float>(line) * (cell.y + gap), cell.x, cell.y},
              s, screen);
      }
      break;
    }
  }
}

// Fixes the node's rectangle, then its children's: first those with their own layout or spanning,
// then the flow. A child's layout is resolved against `rect` but kept inside the whole screen, so
// it may reach outside its parent.
void Place(UiNode& n, const Rect& rect, float s, const Rect& screen) {
  n.rect = rect;
  if (!n.Container()) return;
  for (UiNode& c : n.children) {
    if (c.layout) Place(c, RectTransform::KeptInside(c.layout->Resolve(rect, s), screen), s, screen);
    else if (c.spans) Place(c, rect, s, screen);
  }
  Flow(n, rect, s, screen);
}

}  // namespace

// Roots with a rectangle, or with one somewhere below them, are placed at once; the rest are
// sorted into the top bar and the middle column. The lists hold pointers into `roots`, which must
// not change size while they are in use.
void LayOutScreen(std::vector<UiNode>& roots, float width, float height, float s) {
  const Rect screen{0, 0, width, height};
  std::vector<UiNode*> top, middle;
  for (UiNode& root : roots) {
    if (root.layout) {
      Place(root, RectTransform::KeptInside(root.layout->Resolve(screen, s), screen), s, screen);
      continue;
    }
    if (root.spans) {
      Place(root, screen, s, screen);
      continue;
    }
    if (root.kind != UiNode::Kind::Group) {
      (root.OnlyLabels() ? top : middle).push_back(&root);
      continue;
    }
    // A plain root group is taken apart, so its labels can go to the top while its other parts go
    // to the middle.
    root.rect = screen;
    for (UiNode& part : root.children) (part.OnlyLabels() ? top : middle).push_back(&part);
  }
  // The top bar: left to right, wrapping, each line centred.
  const float margin = 24 * s, between = 28 * s;
  float y = 12 * s;
  std::size_t i = 0;
  while (i < top.size()) {
    std::vector<UiNode*> line;
    float lineWidth = 0, lineHeight = 0;
    for (; i < top.size(); ++i) {
      Measure(*top[i], s, width - 2 * margin);
      const float w = top[i]->size.x + (line.empty() ? 0 : between);
      // The first item is taken even if it is too wide, so each pass moves on. At scale 1 and
      // width 800 there is room for 752: two items of 300 take 628, and a third of 200 would need
      // 856 and starts the next line.
      if (!line.empty() && lineWidth + w > width - 2 * margin) break;
      lineWidth += w;
      line.push_back(top[i]);
    }
    float x = (width - lineWidth) * 0.5f;
    for (UiNode* n : line) {
      Place(*n, Rect{x, y, n->size.x, n->size.y}, s, screen);
      x += n->size.x + between;
      lineHeight = std::max(lineHeight, n->size.y);
    }
    y += lineHeight + 6 * s;
  }
  // The middle column, kept inside the window.
  float total = 0;
  for (UiNode* n : middle) {
    Measure(*n, s, width - 2 * margin);
    total += n->size.y;
  }
  const float gap = 14 * s;
  total += gap * static_cast<float>(std::max<std::size_t>(middle.size(), 1) - 1);
  // Centred, unless the top bar reaches down that far: with y 80, a height of 720 and a total of
  // 600, the column starts at 88 and not at 60.
  float cy = std::max(y + 8 * s, (height - total) * 0.5f);
  for (UiNode* n : middle) {
    Place(*n, RectTransform::KeptInside(Rect{(width - n->size.x) * 0.5f, cy, n->size.x, n->size.y}, screen), s, screen);
    cy += n->size.y + gap;
  }
}

}  // namespace scramble::client
