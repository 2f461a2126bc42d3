// Painting the laid-out interface, the name tags, the immediate-mode controls and the adverts.
#include "client/UiPainter.h"

#include "client/ShellNotices.h"
#include "client/UiText.h"
#include "platform/ads.h"
#include "platform/touch.h"
#include "runtime/ads/HouseAdverts.h"

#include <imgui.h>

#include <algorithm>
#include <cstdint>
#include <cmath>

namespace scramble::client {

namespace {

ImVec2 Min(const Rect& r) { return {r.x, r.y}; }
ImVec2 Max(const Rect& r) { return {r.x + r.width, r.y + r.height}; }

// Strict comparisons: rectangles that only share an edge do not overlap.
bool Overlap(const Rect& a, const Rect& b) {
  return a.x < b.x + b.width && b.x < a.x + a.width && a.y < b.y + b.height && b.y < a.y + a.height;
}
// Half a pixel of slack on each side absorbs rounding from the layout's fractions.
bool Within(const Rect& inner, const Rect& outer) {
  return inner.x >= outer.x - 0.5f && inner.y >= outer.y - 0.5f && inner.x + inner.width <= outer.x + outer.width + 0.5f &&
         inner.y + inner.height <= outer.y + outer.height + 0.5f;
}

/// A background opaque enough that letters on it are read against it alone.
constexpr float kOpaque = 0.75f;
/// The plate under labels that stand over the 3D view, and what it looks like at worst (over a
/// white sky).
const Color kPlate{0.02f, 0.03f, 0.06f, 0.62f};
// At 0.62 opacity the plate lets 0.38 of a white sky through, which is roughly this grey.
const Color kPlateAtWorst{0.38f, 0.37f, 0.36f, 1};

}  // namespace

// Marks how many widgets were noted before this text, so those from that index on were noted after
// it. `textMarks_` runs parallel to `record.texts`, so a text added without this method would
// shift the marks of all later ones.
void UiPainter::NoteText(FrameRecord& record, DrawnText text) {
  textMarks_.push_back(record.widgets.size());
  record.texts.push_back(std::move(text));
}

// The last flag, `modal`, is set for a group or panel with a visible background. Such a widget can
// cover what was drawn before it.
void UiPainter::NoteWidget(const UiNode& n, const char* kind, FrameRecord& record) {
  const Rect& r = n.rect;
  DrawnWidget w{n.object->name(), kind, r.x, r.y, r.width, r.height, n.Interactive(),
                n.Container() && n.background.a > 0.01f};
  record.widgets.push_back(std::move(w));
}

// Needs the finished record, because what covers a text or widget is noted after it. It relies on
// the order of `record.widgets` being the painting order.
void UiPainter::MarkCoveredWidgets(FrameRecord& record) const {
  // A text under a panel drawn after it over the whole of it is covered. A name tag lies under
  // the whole interface: a control with a face of its own (a button, a picture) over all of it
  // hides it too.
  const auto hides = [](const DrawnText& t, const DrawnWidget& p) {
    if (p.modal) return true;
    return t.kind == "name" && (p.kind == "button" || p.kind == "toggle" || p.kind == "dropdown" ||
                                p.kind == "input" || p.kind == "picture");
  };
  for (std::size_t i = 0; i < record.texts.size() && i < textMarks_.size(); ++i) {
    DrawnText& t = record.texts[i];
    const Rect r{t.x, t.y, t.width, t.height};
    // A button's caption is noted before the button, so the button itself is among the candidates.
    // It does not hide its caption, because a button is not modal and hides only texts of kind
    // "name".
    for (std::size_t j = textMarks_[i]; j < record.widgets.size(); ++j) {
      const DrawnWidget& p = record.widgets[j];
      if (hides(t, p) && Within(r, Rect{p.x, p.y, p.width, p.height})) {
        t.covered = true;
        break;
      }
    }
  }
  // A widget under a panel drawn later over the whole of it takes no clicks.
  for (std::size_t i = 0; i < record.widgets.size(); ++i) {
    DrawnWidget& w = record.widgets[i];
    if (!w.interactive) continue;
    const Rect r{w.x, w.y, w.width, w.height};
    // Starts after the widget itself. A panel is noted before its children, so it does not disable
    // its own buttons.
    for (std::size_t j = i + 1; j < record.widgets.size(); ++j) {
      const DrawnWidget& p = record.widgets[j];
      if (p.modal && Within(r, Rect{p.x, p.y, p.width, p.height})) {
        w.interactive = false;
        break;
      }
    }
  }
}

// Paints a label within `r` and records what is readable of it. `behind` is the opaque colour
// under the text; when it is empty the label stands over the 3D view or a see-through panel and
// gets a plate of its own.
void UiPainter::PaintLabel(UiNode& n, const Rect& r, ImDrawList& list, FrameRecord& record, std::optional<Color> behind) {
  const float s = scale_;
  const bool latest = n.layout && n.layout->showLatestLines;
  StyledText t;
  int linesBack = 0;
  if (latest) {
    const StyledText whole = TextOf(*n.text, s);
    LogScroll& scroll = ScrollOf(*n.object);
    // The wheel works over the whole surrounding panel, not just over the lines of text.
    const Rect area = panel_.value_or(r);
    int back = scroll.linesBack;
    if (pointer_.wheel != 0 && area.Contains(pointer_.position)) back += static_cast<int>(std::lround(pointer_.wheel * kWheelLines));
    // This first pass finds the current number of lines. If a reader is 5 lines back and the log
    // grows from 40 to 42 lines, the second pass asks for 5 + 42 - 40 = 7, which keeps the same
    // lines in view.
    LogView view = LogLines(whole, r, back);
    // Lines that came while the player reads back do not move what they read.
    if (scroll.linesBack > 0 && view.lines > scroll.lines) view = LogLines(whole, r, back + view.lines - scroll.lines);
    // Keeps the value `LogLines` reports rather than the one asked for, so the next frame starts
    // from what was shown.
    scroll.linesBack = linesBack = view.linesBack;
    scroll.lines = view.lines;
    t = std::move(view.shown);
  } else {
    t = Fitted(TextOf(*n.text, s), r);
  }
  // Leaves before the plate is drawn, so an empty label shows nothing.
  if (t.runs.empty()) return;
  const ImVec2 m = Measure(t);
  const ImVec2 at = Aligned(n.text->alignment, r, m);
  if (!behind) {
    const float pad = std::max(3.0f, 6 * s);
    list.AddRectFilled(ImVec2(at.x - pad, at.y - pad * 0.5f), ImVec2(at.x + m.x + pad, at.y + m.y + pad * 0.3f),
                       ToImColor(kPlate), pad);
    // The ink is chosen against the plate at its palest, so it also holds over a bright scene.
    behind = kPlateAtWorst;
  }
  t.color = InkFor(t.color, *behind);
  // Two pixels of margin keep the edges of letters from being cut off.
  list.PushClipRect(ImVec2(r.x - 2, r.y - 2), ImVec2(r.x + r.width + 2, r.y + r.height + 2), true);
  PaintText(list, t, at);
  list.PopClipRect();
  if (linesBack > 0) {
    // Newer lines below: a small arrow at the log's foot.
    const float a = 7 * s, x = r.x + r.width - 2 * a, y = r.y + r.height - a;
    list.AddTriangleFilled(ImVec2(x - a, y - a * 0.6f), ImVec2(x + a, y - a * 0.6f), ImVec2(x, y + a * 0.6f), ToImColor(t.color));
  }
  std::string shown;
  if (latest) {
    // The lines in view, as the player reads them.
    for (const TextRun& run : t.runs) shown += run.text;
  } else {
    shown = n.text->displayedText();
  }
  if (!shown.empty()) {
    // The recorded box is limited to the label's rectangle, since the clip above hides the rest.
    NoteText(record, DrawnText{shown, "label", n.object->name(), std::max(at.x, r.x), std::max(at.y, r.y),
                                     std::min(m.x, r.width), std::min(m.y, r.height), t.color});
  }
}

// Paints a node and its children in tree order. Each kind draws itself and notes its widget, and
// controls and panels also add a rectangle to `interactive_`. Later entries lie on top, and both
// the hit test in `Operate` and `MarkCoveredWidgets` depend on that order.
void UiPainter::Paint(UiNode& n, ImDrawList& list, FrameRecord& record, std::optional<Color> behind) {
  const float s = scale_;
  const float round = 10 * s;
  const Rect& r = n.rect;
  // Draws the caption inside `area` but records it with the whole control's rectangle `r`. The ink
  // is chosen against `face`, so callers pass the colour they have just drawn.
  auto caption = [&](const Rect& area, TextAnchor anchor, const char* kind, const Color& face) {
    std::string shown;
    StyledText t;
    if (n.text) {
      t = TextOf(*n.text, s);
      shown = n.text->displayedText();
    } else {
      // An on-screen button with no label of its own shows the key it stands for.
      auto* touch = n.object->GetComponent<TouchButton>();
      // With neither a caption nor a key there is nothing to draw or record.
      if (!touch || touch->key == KeyCode::None) return;
      shown = std::string(KeyName(touch->key));
      t = Style(shown, false, Color{0.1f, 0.1f, 0.1f, 1}, 20, s);
    }
    t = Fitted(t, area);
    t.color = InkFor(t.color, face);
    const ImVec2 m = Measure(t);
    const ImVec2 at = Aligned(anchor, area, m);
    PaintText(list, t, at);
    if (!shown.empty()) NoteText(record, DrawnText{shown, kind, n.object->name(), r.x, r.y, r.width, r.height, t.color});
  };
  switch (n.kind) {
    case UiNode::Kind::Group:
    case UiNode::Kind::Panel: {
      // Saved here and restored after the children, so a nested panel does not remain the wheel
      // area of its parent's later labels.
      const std::optional<Rect> outer = panel_;
      if (n.background.a > 0) {
        list.AddRectFilled(Min(r), Max(r), ToImColor(n.background), round);
        NoteWidget(n, "panel", record);
        // Added before the children, whose entries therefore lie above it in the hit test. The
        // empty object makes `Operate` end the press here.
        interactive_.push_back({Ref<Object>(), r, nullptr});  // takes the clicks that no child takes
        // A fainter panel passes on the colour it was given. At 0.5 opacity over the 3D view
        // `behind` stays empty, and labels inside still get their plates.
        if (n.background.a >= kOpaque) behind = n.background;
        panel_ = r;
      }
      for (UiNode& c : n.children) Paint(c, list, record, behind);
      panel_ = outer;
      return;
    }
    case UiNode::Kind::Label:
      NoteWidget(n, "label", record);
      PaintLabel(n, r, list, record, behind);
      return;
    case UiNode::Kind::Picture: {
      // A picture asset the 3D view can draw (a map's) fills the rectangle; otherwise the
      // rectangle shows in the picture's colour.
      const unsigned texture = !n.sprite.empty() && picture_ && r.height > 0 ? picture_(n.sprite, r.width / r.height) : 0;
      if (texture) {
        // The vertical texture coordinates run from 1 to 0, which flips the image for a texture
        // whose first row is its bottom one.
        list.AddImageRounded(reinterpret_cast<ImTextureID>(static_cast<std::intptr_t>(texture)), Min(r), Max(r), ImVec2(0, 1),
                             ImVec2(1, 0), IM_COL32_WHITE, round);
      } else {
        // A picture whose colour is fully transparent still shows as a faint white area.
        list.AddRectFilled(Min(r), Max(r), ToImColor(n.background.a > 0 ? n.background : Color{1, 1, 1, 0.25f}), round);
      }
      NoteWidget(n, "picture", record);
      return;
    }
    case UiNode::Kind::Button: {
      auto* selectable = n.object->GetComponent<Selectable>();
      // A button without a `Selectable`, as an on-screen touch button may be, counts as usable.
      const bool usable = !selectable || selectable->IsInteractable();
      const bool hot = pressedOn_.get() == n.object;
      Color face = n.background.a > 0 ? n.background : Color{0.95f, 0.95f, 0.95f, 1};
      // Kept nearly opaque, because the caption's ink is chosen against this colour and not
      // against what shines through.
      face.a = std::max(face.a, 0.9f);
      if (!usable) face = Lerp(face, Color{0.55f, 0.55f, 0.55f, face.a}, 0.5f);
      if (hot) face = Lerp(face, Color{0, 0, 0, face.a}, 0.2f);
      // The shadow lies 3 units lower and is drawn first, so just its bottom edge shows below the
      // face.
      list.AddRectFilled(ImVec2(r.x, r.y + 3 * s), ImVec2(r.x + r.width, r.y + r.height + 3 * s), ToImColor(Color{0, 0, 0, 0.35f}), round);
      list.AddRectFilled(Min(r), Max(r), ToImColor(face), round);
      const float pad = 8 * s;
      caption(Rect{r.x + pad, r.y + pad * 0.5f, r.width - 2 * pad, r.height - pad}, TextAnchor::MiddleCenter, "button", face);
      NoteWidget(n, "button", record);
      interactive_.push_back({Ref<Object>(n.object), r, nullptr});
      return;
    }
    case UiNode::Kind::Toggle: {
      auto* toggle = n.object->GetComponent<Toggle>();
      // The box gives way in a low row, so it stays a square inside the rectangle.
      const float side = std::min(28 * s, r.height);
      const Rect box{r.x, r.y + (r.height - side) * 0.5f, side, side};
      list.AddRectFilled(Min(r), Max(r), ToImColor(Color{0.1f, 0.1f, 0.14f, 0.85f}), 6 * s);
      list.AddRectFilled(Min(box), Max(box), ToImColor(Color{1, 1, 1, 0.95f}), 5 * s);
      if (toggle->isOn()) {
        const float in = side * 0.2f;
        list.AddRectFilled(ImVec2(box.x + in, box.y + in), ImVec2(box.x + side - in, box.y + side - in), ToImColor(Color{0.2f, 0.7f, 0.3f, 1}), 3 * s);
      }
      // Starts 10 units after the box, which matches the width that `Measure` reserves for a
      // toggle.
      caption(Rect{r.x + side + 10 * s, r.y, r.width - side - 10 * s, r.height}, TextAnchor::MiddleLeft, "toggle", Color{0.1f, 0.1f, 0.14f, 1});
      NoteWidget(n, "toggle", record);
      // Must directly follow `NoteWidget`, because `back` is the toggle only until another widget
      // is noted.
      record.widgets.back().on = toggle->isOn();
      interactive_.push_back({Ref<Object>(n.object), r, nullptr});
      return;
    }
    case UiNode::Kind::Slider: {
      auto* slider = n.object->GetComponent<Slider>();
      const float cy = r.y + r.height * 0.5f;
      // The track is inset by the knob's radius so that the knob stays inside `r` at both ends.
      // `Operate` uses the same formula to turn a pointer position back into a value, so change
      // both together.
      const float knob = std::min(12 * s, r.height * 0.5f);
      const Rect track{r.x + knob, r.y, std::max(1.0f, r.width - 2 * knob), r.height};
      list.AddRectFilled(ImVec2(track.x, cy - 4 * s), ImVec2(track.x + track.width, cy + 4 * s), ToImColor(Color{1, 1, 1, 0.6f}), 4 * s);
      // On a slider 240 wide at x 0 with a knob of 12, the track is 216 long, and a value of 0.5
      // puts the knob at 12 + 108 = 120.
      const float hx = track.x + track.width * slider->normalizedValue();
      list.AddRectFilled(ImVec2(track.x, cy - 4 * s), ImVec2(hx, cy + 4 * s), ToImColor(Color{0.25f, 0.6f, 0.95f, 1}), 4 * s);
      list.AddCircleFilled(ImVec2(hx, cy), knob, ToImColor(Color{1, 1, 1, 1}));
      NoteWidget(n, "slider", record);
      interactive_.push_back({Ref<Object>(n.object), r, nullptr});
      return;
    }
    case UiNode::Kind::Dropdown: {
      auto* dropdown = n.object->GetComponent<Dropdown>();
      const Color face{1, 1, 1, 0.95f};
      list.AddRectFilled(Min(r), Max(r), ToImColor(face), 8 * s);
      const float pad = 12 * s;
      // Three pads are taken off the width: one on the left and two on the right for the triangle.
      StyledText t = Fitted(Style(dropdown->captionText(), false, Color{0.1f, 0.1f, 0.1f, 1}, 20, s),
                            Rect{r.x + pad, r.y, r.width - 3 * pad, r.height});
      PaintText(list, t, Aligned(TextAnchor::MiddleLeft, Rect{r.x + pad, r.y, r.width, r.height}, Measure(t)));
      // The drop-down's triangle.
      const float cx = r.x + r.width - pad, cy = r.y + r.height * 0.5f, h = 5 * s;
      list.AddTriangleFilled(ImVec2(cx - h, cy - h * 0.6f), ImVec2(cx + h, cy - h * 0.6f), ImVec2(cx, cy + h * 0.8f), ToImColor(Color{0.1f, 0.1f, 0.1f, 1}));
      NoteText(record, DrawnText{dropdown->captionText(), "dropdown", n.object->name(), r.x, r.y, r.width, r.height, t.color});
      NoteWidget(n, "dropdown", record);
      interactive_.push_back({Ref<Object>(n.object), r, nullptr});
      return;
    }
    case UiNode::Kind::Input: {
      auto* field = n.object->GetComponent<InputField>();
      const bool focused = field->isFocused();
      list.AddRectFilled(Min(r), Max(r), ToImColor(Color{1, 1, 1, 0.97f}), 8 * s);
      if (focused) list.AddRect(Min(r), Max(r), ToImColor(Color{0.25f, 0.6f, 0.95f, 1}), 8 * s, 0, 3 * s);
      const float pad = 12 * s;
      const Rect inner{r.x + pad, r.y, r.width - 2 * pad, r.height};
      // The caret is part of the drawn string, so it is measured and kept in view with the text.
      // The record below leaves it out.
      StyledText t = Style(field->text() + (focused ? "|" : ""), field->richText, Color{0.1f, 0.1f, 0.1f, 1}, 22, s);
      // The text shrinks with a low field, but not below `kMinTextPixels`.
      t.size = std::min(t.size, std::max(kMinTextPixels, r.height * 0.6f));
      list.PushClipRect(Min(inner), Max(inner), true);
      // The width decides where the text starts: in an inner width of 296, a text of 400 starts
      // 104 pixels left of the edge so that its end shows, while a shorter one starts at the edge.
      const ImVec2 m = Measure(t);
      // The end of a long text stays in view, where the caret is.
      PaintText(list, t, ImVec2(std::min(inner.x, inner.x + inner.width - m.x), r.y + (r.height - m.y) * 0.5f));
      list.PopClipRect();
      // Markup is removed for a rich field, so the record holds what the player reads.
      NoteText(record, DrawnText{field->richText ? RichText::Strip(field->text()) : field->text(), "input", n.object->name(), r.x, r.y, r.width, r.height, t.color});
      NoteWidget(n, "input", record);
      interactive_.push_back({Ref<Object>(n.object), r, nullptr});
      return;
    }
  }
}

// Draws the texts that stand in the 3D world as flat tags at their projected positions. Tags are
// collected first and then drawn from near to far, because each one has to be tested against those
// already accepted.
void UiPainter::DrawWorldLabels(const WorldView& view, ImDrawList& list, FrameRecord& record) {
  if (!view.project) return;
  struct Tag {
    Text* text;
    float distance;
    Vector2 at;
  };
  std::vector<Tag> tags;
  for (Text* text : FindObjectsOfType<Text>()) {
    // The same test by which `BuildNode` leaves an object out, so a text is not drawn both as a
    // tag and as interface.
    if (!text->isActiveAndEnabled() || !StandsInWorld(text->object())) continue;
    if (text->displayedText().empty()) continue;
    const Vector3 at = text->object().position();
    const float distance = Distance(at, view.cameraPosition);
    // Distant tags are dropped before the cost of projecting and measuring them.
    if (distance > 60) continue;
    // An empty projection gives no screen position, so the tag is skipped.
    if (auto p = view.project(at)) tags.push_back(Tag{text, distance, *p});
  }
  // The nearest first; a tag that would cover one already drawn is left out, so that tags in a
  // crowd do not pile up.
  std::sort(tags.begin(), tags.end(), [](const Tag& a, const Tag& b) { return a.distance < b.distance; });
  std::vector<Rect> drawn;
  for (const Tag& tag : tags) {
    // Shrinks with distance inside fixed limits. A font of 28 gives 21 at a distance of 12; at 5
    // it would be about 50 and is held at 24. The lower bound on the distance avoids a division by
    // zero at the camera.
    const float size = std::clamp(static_cast<float>(tag.text->fontSize) * 9.0f / std::max(tag.distance, 1.0f), 14.0f, 24.0f);
    StyledText t = Style(tag.text->text, tag.text->richText, tag.text->color, size, scale_);
    t.color = InkFor(t.color, kPlateAtWorst);
    const ImVec2 m = Measure(t);
    const Rect r{tag.at.x - m.x * 0.5f, tag.at.y - m.y * 0.5f, m.x, m.y};
    // Compares the bare text boxes, so the padded plates of two neighbouring tags may still touch.
    if (std::any_of(drawn.begin(), drawn.end(), [&](const Rect& d) { return Overlap(d, r); })) continue;
    drawn.push_back(r);
    const float pad = std::max(2.0f, 4 * scale_);
    list.AddRectFilled(ImVec2(r.x - pad, r.y - pad * 0.5f), ImVec2(r.x + r.width + pad, r.y + r.height + pad * 0.3f), ToImColor(kPlate), pad);
    PaintText(list, t, ImVec2(r.x, r.y));
    NoteText(record, DrawnText{tag.text->displayedText(), "name", tag.text->object().name(), r.x, r.y, r.width, r.height, t.color});
  }
}

// Draws the immediate-mode calls in the order they were made. Their rectangles and fonts are used
// as screen pixels, so text is styled at scale 1 and not at `scale_`.
void UiPainter::DrawGuiCalls(ImDrawList& list, FrameRecord& record) {
  for (const GuiCall& call : GUI::Calls()) {
    const Rect& r = call.rect;
    // A font size of zero or less means none was set, and 18 is used.
    const float size = static_cast<float>(call.style.fontSize > 0 ? call.style.fontSize : 18);
    Color behind = kPlateAtWorst;
    Rect shownBox = r;  // where the text reads: the whole control, or a label's plate
    if (call.kind == GuiCall::Kind::Box) {
      list.AddRectFilled(Min(r), Max(r), ToImColor(Color{0, 0, 0, 0.6f}), 4);
    } else if (call.kind == GuiCall::Kind::Label) {
      // Over the 3D view: on a plate, as the interface's own labels.
      const ImVec2 m = Measure(Style(call.text, false, Color{1, 1, 1, 1}, size, 1));
      const ImVec2 at = Aligned(call.style.alignment, Rect{r.x + 4, r.y + 2, r.width - 8, r.height - 4}, m);
      // The plate hugs the measured text but is cut to the label's rectangle, as the text is by
      // the clip below.
      const ImVec2 lo(std::max(r.x, at.x - 4), std::max(r.y, at.y - 2));
      const ImVec2 hi(std::min(r.x + r.width, at.x + m.x + 4), std::min(r.y + r.height, at.y + m.y + 1));
      list.AddRectFilled(lo, hi, ToImColor(kPlate), 4);
      // A text aligned outside its rectangle could turn the plate inside out, so the recorded size
      // is held at zero or more.
      shownBox = Rect{lo.x, lo.y, std::max(0.0f, hi.x - lo.x), std::max(0.0f, hi.y - lo.y)};
    } else if (call.kind == GuiCall::Kind::TextField) {
      behind = Color{1, 1, 1, 0.95f};
      list.AddRectFilled(Min(r), Max(r), ToImColor(behind), 4);
      if (call.focused) list.AddRect(Min(r), Max(r), ToImColor(Color{0.25f, 0.6f, 0.95f, 1}), 4, 0, 2);
    }
    const Color ink = call.kind == GuiCall::Kind::TextField ? Color{0.1f, 0.1f, 0.1f, 1} : Color{1, 1, 1, 1};
    StyledText t = Style(call.text + (call.focused ? "|" : ""), false, ink, size, 1);
    t.color = InkFor(t.color, behind);
    const Rect inner{r.x + 4, r.y + 2, r.width - 8, r.height - 4};
    list.PushClipRect(Min(r), Max(r), true);
    PaintText(list, t, Aligned(call.style.alignment, inner, Measure(t)));
    list.PopClipRect();
    // Records the text without the caret. For a label the box is its plate, for other kinds the
    // whole control.
    NoteText(record, DrawnText{call.text, "gui", call.controlName, shownBox.x, shownBox.y, shownBox.width, shownBox.height, t.color});
  }
}

// Draws the banner, if there is one, and then the full-screen advert over it. The order within the
// advert is essential: the backdrop comes first, so it covers what was noted earlier, and the
// close control comes after it, so it still takes clicks.
void UiPainter::DrawAdverts(int width, int height, ImDrawList& list, FrameRecord& record) {
  HouseAdverts& ads = HouseAdverts::Current();
  const float s = scale_;
  const float w = static_cast<float>(width), h = static_cast<float>(height);
  const Rect screen{0, 0, w, h};
  // Fits, draws and records one line of the advert. `behind` must be the colour the caller has put
  // under `area`, because the ink is chosen from it.
  auto text = [&](const std::string& shown, const char* object, const Rect& area, float size, TextAnchor anchor, const Color& behind) {
    StyledText t = Fitted(Style(shown, false, Color{1, 1, 1, 1}, size, s), area);
    t.color = InkFor(t.color, behind);
    const ImVec2 m = Measure(t);
    const ImVec2 at = Aligned(anchor, area, m);
    PaintText(list, t, at);
    NoteText(record, DrawnText{shown, "advert", object, at.x, at.y, m.x, m.y, t.color});
  };
  if (const auto& banner = ads.banner()) {
    RectTransform strip;
    // The anchor is the middle of the top or bottom edge; `KeptInside` then holds the whole strip
    // within the screen.
    strip.At({0.5f, banner->position == BannerPosition::Top ? 0.0f : 1.0f}, {468, 56});
    const Rect r = RectTransform::KeptInside(strip.Resolve(screen, s), screen);
    const Color face{0.13f, 0.1f, 0.3f, 0.95f};
    list.AddRectFilled(Min(r), Max(r), ToImColor(face), 6 * s);
    text("AD  " + banner->creative, "Banner", Rect{r.x + 10 * s, r.y, r.width - 20 * s, r.height}, 20, TextAnchor::MiddleCenter, face);
    record.widgets.push_back(DrawnWidget{"Banner", "advert", r.x, r.y, r.width, r.height, false, true});
  }
  const std::optional<AdvertService::OnScreen> showing = ads.Showing();
  // Both the timing and the panel's content are needed below; without either, the advert part is
  // skipped.
  if (!showing || !ads.panel()) return;
  record.advert = true;
  record.advertRewarded = showing->rewarded;
  record.advertSecondsLeft = showing->secondsLeft;
  // Over everything: a dark backdrop that takes every click, and the advert's card.
  list.AddRectFilled(ImVec2(0, 0), ImVec2(w, h), ToImColor(Color{0, 0, 0, 0.88f}));
  // Modal and as large as the screen, so `MarkCoveredWidgets` marks the texts and disables the
  // controls noted before it.
  record.widgets.push_back(DrawnWidget{"AdvertBackdrop", "panel", 0, 0, w, h, false, true});
  // Without an object or a click of its own this entry swallows the press, so nothing beneath
  // reacts.
  interactive_.push_back({Ref<Object>(), screen, nullptr});
  RectTransform cardLayout;
  cardLayout.At({0.5f, 0.5f}, {760, 440});
  const Rect card = RectTransform::KeptInside(cardLayout.Resolve(screen, s), screen);
  const Color face{0.22f, 0.12f, 0.45f, 1};
  list.AddRectFilled(Min(card), Max(card), ToImColor(face), 16 * s);
  list.AddRectFilledMultiColor(ImVec2(card.x + 24 * s, card.y + 70 * s), ImVec2(card.x + card.width - 24 * s, card.y + card.height - 110 * s),
                               ToImColor(Color{1, 0.45f, 0.3f, 1}), ToImColor(Color{1, 0.8f, 0.25f, 1}),
                               ToImColor(Color{0.35f, 0.8f, 0.95f, 1}), ToImColor(Color{0.6f, 0.35f, 0.95f, 1}));
  // Not modal, because the backdrop already covers everything earlier.
  record.widgets.push_back(DrawnWidget{"AdvertCard", "advert", card.x, card.y, card.width, card.height, false, false});
  const HouseAdverts::Panel& panel = *ads.panel();
  text(showing->rewarded ? "REWARDED VIDEO  \xc2\xb7  " + panel.advertiser : "ADVERT  \xc2\xb7  " + panel.advertiser, "AdvertKind",
       Rect{card.x + 24 * s, card.y + 14 * s, card.width * 0.6f, 44 * s}, 20, TextAnchor::MiddleLeft, face);
  // The same area as the gradient above: 70 units from the top and 110 from the bottom make the
  // 180 taken off the height.
  const Rect picture{card.x + 24 * s, card.y + 70 * s, card.width - 48 * s, card.height - 180 * s};
  // `InkFor` takes one background, so a colour near the middle of the gradient's four stands for
  // all of them.
  text(panel.creative, "AdvertTitle", Rect{picture.x + 20 * s, picture.y, picture.width - 40 * s, picture.height}, 44,
       TextAnchor::MiddleCenter, Color{0.75f, 0.55f, 0.55f, 1});
  // Rounded up, so 0.2 seconds left still reads as 1 and the reward is not announced before the
  // time is over.
  const int left = static_cast<int>(std::ceil(showing->secondsLeft));
  std::string countdown;
  if (showing->rewarded) countdown = left > 0 ? "Reward in " + std::to_string(left) + " s" : "Reward earned!";
  else countdown = left > 0 ? "Closes by itself in " + std::to_string(left) + " s" : "";
  if (!countdown.empty()) {
    text(countdown, "AdvertCountdown", Rect{card.x + 24 * s, card.y + card.height - 100 * s, card.width - 48 * s, 40 * s}, 26,
         TextAnchor::MiddleLeft, face);
  }
  // The progress of the video.
  const float length = std::max(panel.length, 0.01f);
  // With 6 of 15 seconds left, the bar is filled to 1 - 0.4 = 0.6.
  const float done = std::clamp(1 - showing->secondsLeft / length, 0.0f, 1.0f);
  const Rect bar{card.x + 24 * s, card.y + card.height - 48 * s, card.width - 48 * s, 10 * s};
  list.AddRectFilled(Min(bar), Max(bar), ToImColor(Color{1, 1, 1, 0.3f}), 5 * s);
  list.AddRectFilled(Min(bar), ImVec2(bar.x + bar.width * done, bar.y + bar.height), ToImColor(Color{1, 0.85f, 0.3f, 1}), 5 * s);
  // The close control: skipping a rewarded video before its end forfeits the reward.
  const bool early = showing->rewarded && showing->secondsLeft > 0;
  const Rect close{card.x + card.width - 170 * s, card.y + 12 * s, 154 * s, 46 * s};
  const Color closeFace = early ? Color{0.35f, 0.3f, 0.45f, 1} : Color{0.95f, 0.95f, 0.95f, 1};
  list.AddRectFilled(Min(close), Max(close), ToImColor(closeFace), 10 * s);
  text(early ? "\xc3\x97 SKIP" : "\xc3\x97 CLOSE", "AdvertClose", close, 22, TextAnchor::MiddleCenter, closeFace);
  record.widgets.push_back(DrawnWidget{"AdvertClose", "button", close.x, close.y, close.width, close.height, true, false});
  // There is no object behind this control, so it carries its own callback, which `Operate` keeps
  // in `pressedOwn_` from the press until the release.
  interactive_.push_back({Ref<Object>(), close, [] { AdvertService::Instance().PressClose(); }});
}

// Draws the notice and the controls hint as strips near the top of the screen. They are not added
// to `interactive_`, so a press on a strip goes to whatever lies beneath it.
void UiPainter::DrawShellNotices(int width, int height, ImDrawList& list, FrameRecord& record) {
  const ShellNotices* shell = FindObjectOfType<ShellNotices>();
  if (!shell) return;
  const Rect screen{0, 0, static_cast<float>(width), static_cast<float>(height)};
  // Under the top bar and the round's messages, clear of the player's avatar in the middle.
  float offset = 206;
  for (const auto& [object, shown] : {std::pair<const char*, std::string>{"Notice", shell->notice()}, {"ControlsHint", shell->hint()}}) {
    if (shown.empty()) continue;
    RectTransform place;
    place.At({0.5f, 0}, {760, 52}, {0, offset});
    // Advanced only for a strip that is shown: the hint stands at 266 below a notice, and at 206
    // when there is none.
    offset += 60;
    const Rect r = RectTransform::KeptInside(place.Resolve(screen, scale_), screen);
    const Color face{0.05f, 0.06f, 0.14f, 0.92f};
    list.AddRectFilled(Min(r), Max(r), ToImColor(face), 10 * scale_);
    StyledText t = Fitted(Style(shown, false, Color{1, 0.92f, 0.6f, 1}, 20, scale_), Rect{r.x + 12 * scale_, r.y, r.width - 24 * scale_, r.height});
    t.color = InkFor(t.color, face);
    const ImVec2 m = Measure(t);
    const ImVec2 at = Aligned(TextAnchor::MiddleCenter, r, m);
    PaintText(list, t, at);
    NoteText(record, DrawnText{shown, "label", object, at.x, at.y, m.x, m.y, t.color});
    // Neither interactive nor modal, so the strips do not mark anything below them as covered.
    record.widgets.push_back(DrawnWidget{object, "label", r.x, r.y, r.width, r.height, false, false});
  }
}

// Draws the rows of the open drop-down on ImGui's foreground list, above the window's own drawing.
// The row rectangles must match those in `Operate`, which tests presses against the same top,
// width and row height.
void UiPainter::DrawOpenDropdown() {
  // An object that is gone or inactive closes its list here; otherwise `Operate` would give the
  // next press to rows nobody can see.
  if (!openDropdown_ || !openDropdown_->activeInHierarchy()) {
    openDropdown_ = nullptr;
    return;
  }
  Dropdown* dropdown = openDropdown_->GetComponent<Dropdown>();
  if (!dropdown) return;
  ImDrawList& fg = *ImGui::GetForegroundDrawList();
  const Rect& r = openDropdownRect_;
  for (int i = 0; i < static_cast<int>(dropdown->options().size()); ++i) {
    const Rect row{r.x, dropdownRowsTop_ + r.height * static_cast<float>(i), r.width, r.height};
    const bool chosen = i == dropdown->value();
    // Rows are fully opaque, so the interface beneath does not show through the options.
    fg.AddRectFilled(Min(row), Max(row), ToImColor(chosen ? Color{0.8f, 0.9f, 1, 1} : Color{1, 1, 1, 1}));
    const StyledText t = Style(dropdown->options()[static_cast<std::size_t>(i)], false, Color{0.1f, 0.1f, 0.1f, 1}, 20, scale_);
    PaintText(fg, t, Aligned(TextAnchor::MiddleLeft, Rect{row.x + 12 * scale_, row.y, row.width, row.height}, Measure(t)));
  }
}

}  // namespace scramble::client
