/*
 * Draws the world's interface components through ImGui draw lists and passes the pointer back to
 * them. Each Draw builds Node trees from the object hierarchy, measures them from the leaves up,
 * places them from the top down and paints them. Painting also fills interactive_ with the
 * controls' rectangles, which Operate tests last in the same Draw, so a press is judged against
 * the layout just drawn. What is being pressed, which drop-down is open and how long pop-ups have
 * shown carry over from frame to frame. Text drawn on the way is noted in the FrameRecord.
 */
#include "client/UiPainter.h"

#include "platform/animation.h"
#include "platform/physics.h"
#include "platform/rendering.h"
#include "platform/touch.h"

#include <imgui.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <filesystem>

namespace scramble::client {

namespace {

// --- fonts -----------------------------------------------------------------------------------

constexpr float kFontPixels = 40;  // rasterised once, drawn at any size
std::array<ImFont*, 4> gFonts{};   // regular, bold, italic, bold italic

// Bold adds 1 and italic adds 2, so bold italic is slot 3. A face that was not loaded falls back
// to ImGui's current font.
ImFont* FontFor(bool bold, bool italic) {
  ImFont* f = gFonts[(bold ? 1 : 0) + (italic ? 2 : 0)];
  return f ? f : ImGui::GetFont();
}

ImU32 ToImColor(const Color& c, float alpha = 1) {
  return ImGui::ColorConvertFloat4ToU32(ImVec4(c.r, c.g, c.b, std::clamp(c.a * alpha, 0.0f, 1.0f)));
}

/// A colour that reads against `c`: black on light colours, white on dark ones.
Color Contrast(const Color& c) {
  // Yellow (1, 1, 0) gives 0.886 and so a black outline. The outline's alpha follows the colour's,
  // so both fade together.
  const float luma = 0.299f * c.r + 0.587f * c.g + 0.114f * c.b;
  return luma > 0.55f ? Color{0, 0, 0, 0.55f * c.a} : Color{1, 1, 1, 0.5f * c.a};
}

// `size` is in final pixels, with the scale already applied. Sizes inside the runs are not scaled
// yet; RunSize does that, which is why Measure and PaintText take the scale as well.
struct StyledText {
  std::vector<TextRun> runs;
  Color color;
  float size;
};

// Without rich text the whole string is one run, so any tags in it are shown as typed.
StyledText Style(const std::string& text, bool rich, const Color& color, float size) {
  StyledText s{rich ? RichText::Parse(text) : std::vector<TextRun>{TextRun{text}}, color, size};
  return s;
}

float RunSize(const TextRun& run, float base, float scale) { return run.size > 0 ? static_cast<float>(run.size) * scale : base; }

/// Lines of runs: the runs split at line breaks.
std::vector<std::vector<TextRun>> Lines(const std::vector<TextRun>& runs) {
  // Starts with one line, so empty text still takes up a line's height. Each piece keeps the style
  // of its run, and empty pieces are dropped: "a\n\nb" gives three lines, the middle one with no
  // runs.
  std::vector<std::vector<TextRun>> lines(1);
  for (const TextRun& run : runs) {
    std::size_t start = 0;
    while (true) {
      const std::size_t nl = run.text.find('\n', start);
      TextRun piece = run;
      piece.text = run.text.substr(start, nl == std::string::npos ? std::string::npos : nl - start);
      if (!piece.text.empty()) lines.back().push_back(std::move(piece));
      if (nl == std::string::npos) break;
      lines.emplace_back();
      start = nl + 1;
    }
  }
  return lines;
}

// Must step through lines and runs as PaintText does, or alignment goes wrong. A line is as tall
// as its largest run, and never less than the base size, times 1.15: one line at size 20 measures
// 23. The limit of 1e9 keeps ImGui from cutting off wide text.
ImVec2 Measure(const StyledText& s, float scale) {
  float width = 0, height = 0;
  for (const auto& line : Lines(s.runs)) {
    float w = 0, h = s.size;
    for (const TextRun& run : line) {
      const float size = RunSize(run, s.size, scale);
      w += FontFor(run.bold, run.italic)->CalcTextSizeA(size, 1e9f, 0, run.text.c_str()).x;
      h = std::max(h, size);
    }
    width = std::max(width, w);
    height += h * 1.15f;
  }
  return {width, height};
}

/// Draws styled text with its top-left corner at `at`, with a thin contrasting outline so it
/// reads over any background.
void PaintText(ImDrawList& list, const StyledText& s, ImVec2 at, float scale, float alpha = 1) {
  float y = at.y;
  for (const auto& line : Lines(s.runs)) {
    float x = at.x, h = s.size;
    for (const TextRun& run : line) h = std::max(h, RunSize(run, s.size, scale));
    for (const TextRun& run : line) {
      const float size = RunSize(run, s.size, scale);
      ImFont* font = FontFor(run.bold, run.italic);
      // A run's own colour is still multiplied by the text's alpha, so fading the text fades its
      // coloured parts too.
      const Color color = run.color ? Color{run.color->r, run.color->g, run.color->b, run.color->a * s.color.a} : s.color;
      // Lowers smaller runs so that the bottoms line up: in a line of height 40, a run of size 20
      // starts 20 lower.
      const ImVec2 p(x, y + (h - size));
      // The outline grows with the text but stays at least one pixel: size 44 gives 2.
      const float o = std::max(1.0f, size / 22.0f);
      const ImU32 outline = ToImColor(Contrast(color), alpha);
      // Four shifted copies go down first and the real colour on top of them, so this order
      // matters.
      for (const ImVec2 d : {ImVec2(-o, 0), ImVec2(o, 0), ImVec2(0, -o), ImVec2(0, o)}) {
        list.AddText(font, size, ImVec2(p.x + d.x, p.y + d.y), outline, run.text.c_str());
      }
      list.AddText(font, size, p, ToImColor(color, alpha), run.text.c_str());
      x += font->CalcTextSizeA(size, 1e9f, 0, run.text.c_str()).x;
    }
    y += h * 1.15f;
  }
}

// Relies on the anchors being numbered row by row, three to a row: value 5 gives column 2 and row
// 1, the right edge at middle height. Text larger than the rectangle spills over it, on both sides
// when centred.
ImVec2 Aligned(TextAnchor anchor, const Rect& r, ImVec2 size) {
  const int column = static_cast<int>(anchor) % 3;
  const int row = static_cast<int>(anchor) / 3;
  const float x = column == 0 ? r.x : column == 1 ? r.x + (r.width - size.x) * 0.5f : r.x + r.width - size.x;
  const float y = row == 0 ? r.y : row == 1 ? r.y + (r.height - size.y) * 0.5f : r.y + r.height - size.y;
  return {x, y};
}

std::string Plain(const Text& t) { return t.displayedText(); }

// --- what stands in the world ----------------------------------------------------------------

bool StandsInWorld(const Object& o) {
  // One non-zero position or one physical component on the object or any ancestor is enough. Build
  // leaves such objects out of the screen layout and DrawWorldLabels takes up their texts, so no
  // text is drawn by both.
  for (const Object* p = &o; p; p = p->parent()) {
    if (p->localPosition() != Vector3(0, 0, 0)) return true;
    if (p->GetComponent<MeshRenderer>() || p->GetComponent<Rigidbody>() || p->GetComponent<Collider>() ||
        p->GetComponent<Camera>()) {
      return true;
    }
  }
  return false;
}

}  // namespace

// --- layout ----------------------------------------------------------------------------------

struct UiPainter::Node {
  // Group and Panel hold children and a Panel adds padding; the other kinds are leaves. Nodes are
  // rebuilt on each Draw and keep plain pointers into the world, so they must not outlive it.
  enum class Kind { Group, Panel, Label, Button, Toggle, Slider, Dropdown, Input, Picture };
  Kind kind = Kind::Group;
  Object* object = nullptr;
  Text* text = nullptr;      // the label, or the caption of a control
  Color background{0, 0, 0, 0};
  // Set when the children are two or more buttons and nothing else; they then stand side by side
  // instead of stacked.
  bool row = false;
  std::vector<Node> children;
  // Filled in by Measure; `rect` follows from it in Place.
  ImVec2 size{0, 0};
  Rect rect;

  // Decides between the top bar and the middle column. A Panel does not count even when it holds
  // nothing but labels, and neither does a group without children.
  bool OnlyLabels() const {
    if (kind == Kind::Label) return true;
    if (kind != Kind::Group || children.empty()) return false;
    return std::all_of(children.begin(), children.end(), [](const Node& c) { return c.OnlyLabels(); });
  }
};

namespace {

using Node = UiPainter::Node;

using Faded = std::function<bool(Object&)>;

// Returns nothing for an object that should take no space. The order of the tests matters: `faded`
// also records that a pop-up is showing, so it must not be reached for inactive objects.
std::optional<Node> Build(Object& o, const Faded& faded) {
  if (!o.activeInHierarchy() || StandsInWorld(o) || faded(o)) return std::nullopt;
  Node n;
  n.object = &o;
  const bool button = o.GetComponent<Button>() || o.GetComponent<TouchButton>();
  if (button || o.GetComponent<Toggle>() || o.GetComponent<Dropdown>() || o.GetComponent<Slider>() ||
      o.GetComponent<InputField>()) {
    // A control is a leaf: its children are not laid out, and the first Text found among them
    // becomes its caption. When an object has several control components, the earlier one in this
    // chain decides.
    n.kind = button                        ? Node::Kind::Button
             : o.GetComponent<Toggle>()    ? Node::Kind::Toggle
             : o.GetComponent<Dropdown>()  ? Node::Kind::Dropdown
             : o.GetComponent<Slider>()    ? Node::Kind::Slider
                                           : Node::Kind::Input;
    n.text = o.GetComponentInChildren<Text>();
    if (Image* image = o.GetComponent<Image>()) n.background = image->color;
    return n;
  }
  for (std::size_t i = 0; i < o.childCount(); ++i) {
    if (auto child = Build(*o.GetChild(i), faded)) n.children.push_back(std::move(*child));
  }
  if (Text* text = o.GetComponent<Text>()) {
    n.text = text;
    if (n.children.empty()) {
      n.kind = Node::Kind::Label;
      return n;
    }
    // A text that also has children becomes an extra first child, so it is laid out above them
    // instead of being lost. The node's own text is then cleared.
    Node label;
    label.kind = Node::Kind::Label;
    label.object = &o;
    label.text = text;
    n.children.insert(n.children.begin(), std::move(label));
    n.text = nullptr;
  }
  if (Image* image = o.GetComponent<Image>()) {
    // An image with nothing inside is a picture; with children it becomes the panel behind them.
    if (n.children.empty()) {
      n.kind = Node::Kind::Picture;
      n.background = image->color;
      return n;
    }
    n.kind = Node::Kind::Panel;
    n.background = image->color;
  }
  // A bare picture first among others is the group's background.
  if (n.children.size() >= 2 && n.children.front().kind == Node::Kind::Picture) {
    // This replaces a colour taken from the object's own Image. The picture is then removed so it
    // takes no room: a picture, a label and a button become a panel of two children.
    n.background = n.children.front().background;
    n.kind = Node::Kind::Panel;
    n.children.erase(n.children.begin());
  }
  // Dropping empty groups keeps them from adding gaps, and lets Measure count on at least one
  // child.
  if (n.children.empty()) return std::nullopt;
  // Checked after the background picture is gone, so buttons over a picture still form a row.
  n.row = n.children.size() >= 2 && std::all_of(n.children.begin(), n.children.end(),
                                                 [](const Node& c) { return c.kind == Node::Kind::Button; });
  return n;
}

/// Phone layouts name sizes for a 1080-pixel-high screen; below this many of those pixels a
/// label would not read on a desktop window.
constexpr int kLegibleFontSize = 24;

// The floor is applied before scaling: font size 14 at scale 0.5 becomes 24 * 0.5 = 12 pixels.
// Sizes set by tags inside the text are not raised.
StyledText TextOf(const Text& t, float scale) {
  return Style(t.text, t.richText, t.color, static_cast<float>(std::max(t.fontSize, kLegibleFontSize)) * scale);
}

// Works from the leaves up, as a container needs its children's sizes first. It must run before
// Place, which only reads the sizes.
void Measure(Node& n, float s) {
  const float pad = 14 * s;
  switch (n.kind) {
    case Node::Kind::Label: n.size = Measure(TextOf(*n.text, s), s); return;
    case Node::Kind::Button: {
      const ImVec2 t = n.text ? Measure(TextOf(*n.text, s), s) : ImVec2(40 * s, 28 * s);
      // At scale 1 a button without a caption would come to 84 by 56, so the minimum of 200 by 64
      // applies.
      n.size = ImVec2(std::max(t.x + 2 * pad + 16 * s, 200 * s), std::max(t.y + 2 * pad, 64 * s));
      return;
    }
    case Node::Kind::Toggle: {
      const ImVec2 t = n.text ? Measure(TextOf(*n.text, s), s) : ImVec2(0, 0);
      // The 44 is the 36 wide box plus a gap of 8; Paint uses the same offset for the caption.
      n.size = ImVec2(44 * s + t.x, std::max(44 * s, t.y));
      return;
    }
    case Node::Kind::Slider: n.size = ImVec2(360 * s, 44 * s); return;
    case Node::Kind::Dropdown: n.size = ImVec2(360 * s, 56 * s); return;
    case Node::Kind::Input: n.size = ImVec2(460 * s, 60 * s); return;
    case Node::Kind::Picture: n.size = ImVec2(220 * s, 124 * s); return;
    case Node::Kind::Group:
    case Node::Kind::Panel: {
      // Gap and padding must equal those in Place. At scale 1 a panel with labels of 100 by 30 and
      // 60 by 30 measures 148 by 120: the widest plus 2 * 24, and 60 + 12 + 2 * 24.
      const float gap = 12 * s;
      const float inner = n.kind == Node::Kind::Panel ? 24 * s : 0;
      float w = 0, h = 0;
      for (Node& c : n.children) {
        Measure(c, s);
        if (n.row) {
          w += c.size.x;
          h = std::max(h, c.size.y);
        } else {
          w = std::max(w, c.size.x);
          h += c.size.y;
        }
      }
      const float gaps = gap * static_cast<float>(n.children.size() - 1);
      if (n.row) w += gaps; else h += gaps;
      n.size = ImVec2(w + 2 * inner, h + 2 * inner);
      return;
    }
  }
}

// Hands out positions from the top down. Children follow each other along one axis and are centred
// on the other, within the node's whole size.
void Place(Node& n, float x, float y, float s) {
  n.rect = Rect{x, y, n.size.x, n.size.y};
  if (n.kind != Node::Kind::Group && n.kind != Node::Kind::Panel) return;
  const float gap = 12 * s;
  const float inner = n.kind == Node::Kind::Panel ? 24 * s : 0;
  float cx = x + inner, cy = y + inner;
  for (Node& c : n.children) {
    if (n.row) {
      Place(c, cx, y + (n.size.y - c.size.y) * 0.5f, s);
      cx += c.size.x + gap;
    } else {
      Place(c, x + (n.size.x - c.size.x) * 0.5f, cy, s);
      cy += c.size.y + gap;
    }
  }
}

ImVec2 Min(const Rect& r) { return {r.x, r.y}; }
ImVec2 Max(const Rect& r) { return {r.x + r.width, r.y + r.height}; }

}  // namespace

// Needs a current ImGui context, and must run before the font atlas is built, since that is when
// the fonts added here are turned into glyphs.
UiPainter::UiPainter() {
  ImGuiIO& io = ImGui::GetIO();
  // Pairs of first and last code point, ended by 0. It is static because ImGui keeps the pointer
  // until it builds the atlas.
  static const ImWchar kRanges[] = {0x0020, 0x024F, 0x2000, 0x206F, 0x20A0, 0x20CF, 0x2190, 0x21FF, 0};
  const char* dir = "/usr/share/fonts/truetype/dejavu/";
  const char* files[4] = {"DejaVuSans.ttf", "DejaVuSans-Bold.ttf", "DejaVuSans-Oblique.ttf", "DejaVuSans-BoldOblique.ttf"};
  for (int i = 0; i < 4; ++i) {
    const std::string path = std::string(dir) + files[i];
    if (std::filesystem::exists(path)) gFonts[static_cast<std::size_t>(i)] = io.Fonts->AddFontFromFileTTF(path.c_str(), kFontPixels, nullptr, kRanges);
  }
  // Without the regular face ImGui's built-in font takes slot 0, so there is always a default.
  if (!gFonts[0]) {
    ImFontConfig config;
    config.SizePixels = 26;
    gFonts[0] = io.Fonts->AddFontDefault(&config);
  }
  io.FontDefault = gFonts[0];
}

bool UiPainter::TypingFocused() {
  if (EventSystem::focusedInputField()) return true;
  // Some named control has the focus, but it need not be a text field, so the calls are searched
  // for a focused one.
  if (GUI::GetNameOfFocusedControl().empty()) return false;
  for (const GuiCall& call : GUI::Calls()) {
    if (call.kind == GuiCall::Kind::TextField && call.focused) return true;
  }
  return false;
}

// The result tells the caller whether a field took the text.
bool UiPainter::Type(std::string_view utf8) {
  InputField* field = EventSystem::focusedInputField();
  if (!field) return false;
  field->Type(utf8);
  return true;
}

// Only three keys are handled here; for others it returns false even while a field has the focus,
// leaving them to the caller.
bool UiPainter::EditKey(KeyCode key) {
  InputField* field = EventSystem::focusedInputField();
  if (!field) return false;
  if (key == KeyCode::Backspace) field->Backspace();
  else if (key == KeyCode::Return) field->Submit();
  else if (key == KeyCode::Escape) field->DeactivateInputField();
  else return false;
  return true;
}

// Paints parents before children, and controls join interactive_ in the same order, so later
// entries lie on top.
void UiPainter::Paint(Node& n, ImDrawList& list, FrameRecord& record) {
  const float s = scale_;
  const float round = 10 * s;
  // Empty text is not recorded. The rectangle noted is the one passed in, which for a control is
  // its whole area and not the extent of the letters.
  auto note = [&](const std::string& text, const char* kind, const Rect& r) {
    if (!text.empty()) record.texts.push_back(DrawnText{text, kind, n.object->name(), r.x, r.y, r.width, r.height});
  };
  auto caption = [&](const Rect& r, TextAnchor anchor, const char* kind) {
    if (!n.text) {
      // An on-screen button with no label of its own shows the key it stands for.
      auto* touch = n.object->GetComponent<TouchButton>();
      if (!touch || touch->key == KeyCode::None) return;
      const std::string key(KeyName(touch->key));
      const StyledText t = Style(key, false, Color{0.1f, 0.1f, 0.1f, 1}, 28 * s);
      PaintText(list, t, Aligned(anchor, r, Measure(t, s)), s);
      note(key, kind, r);
      return;
    }
    const StyledText t = TextOf(*n.text, s);
    PaintText(list, t, Aligned(anchor, r, Measure(t, s)), s);
    note(Plain(*n.text), kind, r);
  };
  const Rect& r = n.rect;
  switch (n.kind) {
    case Node::Kind::Group:
    case Node::Kind::Panel:
      if (n.background.a > 0) list.AddRectFilled(Min(r), Max(r), ToImColor(n.background), round);
      for (Node& c : n.children) Paint(c, list, record);
      return;
    case Node::Kind::Label: {
      const StyledText t = TextOf(*n.text, s);
      PaintText(list, t, Aligned(n.text->alignment, r, Measure(t, s)), s);
      note(Plain(*n.text), "label", r);
      return;
    }
    case Node::Kind::Picture:
      // A fully transparent picture is shown as a faint white block, so its place stays visible.
      list.AddRectFilled(Min(r), Max(r), ToImColor(n.background.a > 0 ? n.background : Color{1, 1, 1, 0.25f}), round);
      return;
    case Node::Kind::Button: {
      auto* selectable = n.object->GetComponent<Selectable>();
      // A button made only of a TouchButton may have no Selectable, and then counts as usable.
      const bool usable = !selectable || selectable->IsInteractable();
      // Operate runs after painting, so this shows the press as the previous frame left it.
      const bool hot = pressedOn_.get() == n.object;
      Color face = n.background.a > 0 ? n.background : Color{0.95f, 0.95f, 0.95f, 1};
      if (!usable) face = Lerp(face, Color{0.5f, 0.5f, 0.5f, face.a}, 0.5f);
      if (hot) face = Lerp(face, Color{0, 0, 0, face.a}, 0.2f);
      // The shadow goes first, 4 units lower, so that the face covers all but its lower edge.
      list.AddRectFilled(ImVec2(r.x, r.y + 4 * s), Max(Rect{r.x, r.y + 4 * s, r.width, r.height}), ToImColor(Color{0, 0, 0, 0.35f}), round);
      list.AddRectFilled(Min(r), Max(r), ToImColor(face), round);
      caption(r, TextAnchor::MiddleCenter, "button");
      // Disabled buttons are listed too. The Ref lets Operate notice an object that has since been
      // destroyed.
      interactive_.push_back({Ref<Object>(n.object), r});
      return;
    }
    case Node::Kind::Toggle: {
      auto* toggle = n.object->GetComponent<Toggle>();
      const Rect box{r.x, r.y + (r.height - 36 * s) * 0.5f, 36 * s, 36 * s};
      list.AddRectFilled(Min(box), Max(box), ToImColor(Color{1, 1, 1, 0.95f}), 6 * s);
      if (toggle->isOn()) list.AddRectFilled(ImVec2(box.x + 7 * s, box.y + 7 * s), ImVec2(box.x + box.width - 7 * s, box.y + box.height - 7 * s), ToImColor(Color{0.2f, 0.7f, 0.3f, 1}), 4 * s);
      caption(Rect{r.x + 44 * s, r.y, r.width - 44 * s, r.height}, TextAnchor::MiddleLeft, "toggle");
      interactive_.push_back({Ref<Object>(n.object), r});
      return;
    }
    case Node::Kind::Slider: {
      auto* slider = n.object->GetComponent<Slider>();
      const float cy = r.y + r.height * 0.5f;
      list.AddRectFilled(ImVec2(r.x, cy - 5 * s), ImVec2(r.x + r.width, cy + 5 * s), ToImColor(Color{1, 1, 1, 0.6f}), 5 * s);
      // The fraction of the track sets the handle: 0.25 on a track 360 wide puts it 90 from the
      // left.
      const float hx = r.x + r.width * slider->normalizedValue();
      list.AddRectFilled(ImVec2(r.x, cy - 5 * s), ImVec2(hx, cy + 5 * s), ToImColor(Color{0.25f, 0.6f, 0.95f, 1}), 5 * s);
      list.AddCircleFilled(ImVec2(hx, cy), 16 * s, ToImColor(Color{1, 1, 1, 1}));
      interactive_.push_back({Ref<Object>(n.object), r});
      return;
    }
    case Node::Kind::Dropdown: {
      auto* dropdown = n.object->GetComponent<Dropdown>();
      list.AddRectFilled(Min(r), Max(r), ToImColor(Color{1, 1, 1, 0.95f}), 8 * s);
      const StyledText t = Style(dropdown->captionText() + "  \xe2\x96\xbe", false, Color{0.1f, 0.1f, 0.1f, 1}, 26 * s);
      PaintText(list, t, Aligned(TextAnchor::MiddleLeft, Rect{r.x + 14 * s, r.y, r.width, r.height}, Measure(t, s)), s);
      // The caption is recorded without the mark added to it for drawing.
      note(dropdown->captionText(), "dropdown", r);
      interactive_.push_back({Ref<Object>(n.object), r});
      return;
    }
    case Node::Kind::Input: {
      auto* field = n.object->GetComponent<InputField>();
      const bool focused = field->isFocused();
      list.AddRectFilled(Min(r), Max(r), ToImColor(Color{1, 1, 1, 0.97f}), 8 * s);
      if (focused) list.AddRect(Min(r), Max(r), ToImColor(Color{0.25f, 0.6f, 0.95f, 1}), 8 * s, 0, 3 * s);
      // The bar stands in for a caret while the field has the focus and is kept out of the record.
      const StyledText t = Style(field->text() + (focused ? "|" : ""), field->richText, Color{0.1f, 0.1f, 0.1f, 1}, 28 * s);
      PaintText(list, t, Aligned(TextAnchor::MiddleLeft, Rect{r.x + 14 * s, r.y, r.width, r.height}, Measure(t, s)), s);
      // Written directly and not through `note`, so an empty field is recorded as well.
      record.texts.push_back(DrawnText{field->richText ? RichText::Strip(field->text()) : field->text(), "input", n.object->name(), r.x, r.y, r.width, r.height});
      interactive_.push_back({Ref<Object>(n.object), r});
      return;
    }
  }
}

void UiPainter::DrawWorldLabels(const WorldView& view, ImDrawList& list, FrameRecord& record) {
  if (!view.project) return;
  for (Text* text : FindObjectsOfType<Text>()) {
    if (!text->isActiveAndEnabled() || !StandsInWorld(text->object())) continue;
    const std::string shown = Plain(*text);
    if (shown.empty()) continue;
    const Vector3 at = text->object().position();
    // The distance sets both the cut-off at 60 units and the size. At scale 1 a font size of 24 is
    // drawn at 24 from 14 units away; at 7 units 48 is held to 36, and at 28 units 12 is raised to
    // 20.
    const float distance = Distance(at, view.cameraPosition);
    if (distance > 60) continue;
    auto p = view.project(at);
    if (!p) continue;
    // Nearer tags read larger, within limits.
    const float size = std::clamp(static_cast<float>(text->fontSize) * scale_ * 14.0f / std::max(distance, 1.0f), 20 * scale_, 36 * scale_);
    const StyledText t = Style(text->text, text->richText, text->color, size);
    const ImVec2 m = Measure(t, scale_);
    // Centres the text on the projected point.
    PaintText(list, t, ImVec2(p->x - m.x * 0.5f, p->y - m.y * 0.5f), scale_);
    record.texts.push_back(DrawnText{shown, "name", text->object().name(), p->x - m.x * 0.5f, p->y - m.y * 0.5f, m.x, m.y});
  }
}

// These calls carry their own pixel rectangles, so scale_ is not applied and the text helpers get
// a scale of 1.
void UiPainter::DrawGuiCalls(ImDrawList& list, FrameRecord& record) {
  for (const GuiCall& call : GUI::Calls()) {
    const Rect& r = call.rect;
    const float size = static_cast<float>(call.style.fontSize > 0 ? call.style.fontSize : 18);
    if (call.kind == GuiCall::Kind::Box) {
      list.AddRectFilled(Min(r), Max(r), ToImColor(Color{0, 0, 0, 0.6f}), 4);
    } else if (call.kind == GuiCall::Kind::TextField) {
      list.AddRectFilled(Min(r), Max(r), ToImColor(Color{1, 1, 1, 0.95f}), 4);
      if (call.focused) list.AddRect(Min(r), Max(r), ToImColor(Color{0.25f, 0.6f, 0.95f, 1}), 4, 0, 2);
    }
    const Color ink = call.kind == GuiCall::Kind::TextField ? Color{0.1f, 0.1f, 0.1f, 1} : Color{1, 1, 1, 1};
    const StyledText t = Style(call.text + (call.focused ? "|" : ""), false, ink, size);
    const Rect inner{r.x + 4, r.y + 2, r.width - 8, r.height - 4};
    // Cuts text off at the control's edge. Each push needs the pop below, or the clip would stay
    // on for later drawing.
    list.PushClipRect(Min(r), Max(r), true);
    PaintText(list, t, Aligned(call.style.alignment, inner, Measure(t, 1)), 1);
    list.PopClipRect();
    record.texts.push_back(DrawnText{call.text, "gui", call.controlName, r.x, r.y, r.width, r.height});
  }
}

// Handles press, drag and release in that order, so a press and release within one frame still
// make a click.
void UiPainter::Operate(const PointerState& pointer) {
  // Searches backwards because the last control painted is the topmost.
  auto hit = [&]() -> Object* {
    for (auto it = interactive_.rbegin(); it != interactive_.rend(); ++it) {
      if (it->object && it->rect.Contains(pointer.position)) return it->object.get();
    }
    return nullptr;
  };
  PointerEventData event;
  event.position = pointer.position;

  // An open drop-down takes the click first.
  if (openDropdown_ && pointer.pressed) {
    // The rows must match the list painted in Draw: with the control at y 100 and 56 high, option
    // 0 spans 156 to 212. A press outside the rows just closes the list, and either way it goes no
    // further to controls underneath.
    Dropdown* dropdown = openDropdown_->GetComponent<Dropdown>();
    const float rowHeight = openDropdownRect_.height;
    for (int i = 0; dropdown && i < static_cast<int>(dropdown->options().size()); ++i) {
      const Rect row{openDropdownRect_.x, openDropdownRect_.y + rowHeight * static_cast<float>(i + 1), openDropdownRect_.width, rowHeight};
      if (row.Contains(pointer.position)) dropdown->Choose(i);
    }
    openDropdown_ = nullptr;
    return;
  }
  if (pointer.pressed) {
    Object* target = hit();
    pressedOn_ = target;
    // Pressing anywhere but on the focused field, including on nothing, ends typing; pressing the
    // field itself keeps it active.
    if (InputField* focused = EventSystem::focusedInputField(); focused && (!target || &focused->object() != target)) {
      focused->DeactivateInputField();
    }
    if (!target) return;
    EventSystem::PointerDown(*target, event);
    if (auto* touch = target->GetComponent<TouchButton>()) touch->Press();
    if (auto* field = target->GetComponent<InputField>()) field->Select();
  }
  if (pressedOn_ && pointer.down) {
    if (auto* slider = pressedOn_->GetComponent<Slider>()) {
      // The slider's rectangle is looked up in this frame's list, so dragging follows a slider
      // that moves and does nothing once it is no longer drawn.
      for (const Interactive& i : interactive_) {
        if (i.object.get() != pressedOn_.get()) continue;
        // Clamping holds the slider at its end when the pointer leaves the track. With a range of
        // 0 to 10, a pointer 90 into a 360 wide track gives 0.25 and so 2.5.
        const float t = std::clamp((pointer.position.x - i.rect.x) / std::max(i.rect.width, 1.0f), 0.0f, 1.0f);
        slider->Slide(slider->minValue() + t * (slider->maxValue() - slider->minValue()));
      }
    }
  }
  if (pointer.released && pressedOn_) {
    Object* target = pressedOn_.get();
    pressedOn_ = nullptr;
    // Released before the test below, so a touch button does not stay down when the pointer slid
    // off it.
    if (auto* touch = target->GetComponent<TouchButton>()) touch->Release();
    // Only a release over the object that was pressed counts as a click.
    if (hit() != target) return;
    if (auto* dropdown = target->GetComponent<Dropdown>(); dropdown && dropdown->IsInteractable()) {
      for (const Interactive& i : interactive_) {
        // Remembers where the control stood; the list is drawn and tested there until it closes.
        if (i.object.get() == target) openDropdownRect_ = i.rect;
      }
      openDropdown_ = target;
      return;
    }
    EventSystem::PointerClick(*target, event);
  }
}

// Tells whether an object with an active Animator has shown for longer than kPopUpSeconds. Objects
// without one do not fade. It changes popUps_ as it goes, so it is meant to run once per object
// and frame, through Build.
bool UiPainter::Faded(Object& o) {
  Animator* animator = o.GetComponent<Animator>();
  if (!animator || !animator->isActiveAndEnabled()) return false;
  // The sum over all parameters changes when any of them fires again, so one number is enough to
  // compare.
  int fired = 0;
  for (const auto& p : animator->parameters()) fired += p.fired;
  const double now = World::Current().time();
  for (PopUp& p : popUps_) {
    if (p.animator.get() != animator) continue;
    if (!p.shownLastFrame || fired != p.fired) p.since = now;  // shown again, or triggered again
    // Set even for a pop-up that has already faded: while its object stays active it counts as
    // shown, and its time does not start over.
    p.seen = true;
    p.fired = fired;
    return now - p.since > kPopUpSeconds;
  }
  popUps_.push_back(PopUp{Ref<Animator>(animator), fired, now, true, false});
  return false;
}

void UiPainter::Draw(int width, int height, const PointerState& pointer, const WorldView& view, FrameRecord& record) {
  // Fits a 1920 by 1080 layout into the window by the tighter side: 960 by 1080 gives 0.5. The
  // floor of 0.35 keeps small windows readable. It is set first because painting and world labels
  // read scale_.
  scale_ = std::max(0.35f, std::min(static_cast<float>(width) / 1920.0f, static_cast<float>(height) / 1080.0f));
  const float s = scale_;
  ImDrawList& list = *ImGui::GetBackgroundDrawList();

  // Drawn first, so the interface covers the labels in the world.
  DrawWorldLabels(view, list, record);

  // Interface roots, in hierarchy order.
  std::vector<Object*> roots;
  // A root reached through several components is listed once, where it was first found.
  auto addRoot = [&](Component* c) {
    Object* root = &c->object().root();
    if (std::find(roots.begin(), roots.end(), root) == roots.end()) roots.push_back(root);
  };
  for (Text* t : FindObjectsOfType<Text>()) addRoot(t);
  for (Image* i : FindObjectsOfType<Image>()) addRoot(i);
  for (Selectable* w : FindObjectsOfType<Selectable>()) addRoot(w);
  for (TouchButton* b : FindObjectsOfType<TouchButton>()) addRoot(b);

  // Moves last frame's marks along before Build asks Faded. A pop-up not seen last frame therefore
  // starts its time again when it returns.
  for (PopUp& p : popUps_) {
    p.shownLastFrame = p.seen;
    p.seen = false;
  }
  std::erase_if(popUps_, [](const PopUp& p) { return !p.animator; });
  std::vector<Node> top, middle;
  for (Object* root : roots) {
    auto node = Build(*root, [this](Object& o) { return Faded(o); });
    if (!node) continue;
    std::vector<Node> parts;
    // A plain group at the root is split up, so its labels can go to the top bar while its
    // controls go to the middle. A panel stays whole, as its background belongs to all its
    // children.
    if (node->kind == Node::Kind::Group) parts = std::move(node->children);
    else parts.push_back(std::move(*node));
    for (Node& part : parts) (part.OnlyLabels() ? top : middle).push_back(std::move(part));
  }
  // The top bar: left to right, wrapping.
  float x = 24 * s, y = 16 * s, lineHeight = 0;
  std::vector<std::vector<Node*>> lines(1);
  std::vector<float> lineWidths(1, 0);
  for (Node& n : top) {
    Measure(n, s);
    // The first item goes on a line even when too wide, so no line is left empty by wrapping. At
    // 1920 wide and scale 1 the limit is 1872: two items of 900 with a gap of 40 make 1840 and
    // fit, and another of 100 wraps.
    if (!lines.back().empty() && lineWidths.back() + n.size.x + 40 * s > static_cast<float>(width) - 48 * s) {
      lines.emplace_back();
      lineWidths.push_back(0);
    }
    lineWidths.back() += (lines.back().empty() ? 0 : 40 * s) + n.size.x;
    // Pointers into `top` stay valid because nothing is added to it from here on.
    lines.back().push_back(&n);
  }
  for (std::size_t l = 0; l < lines.size(); ++l) {
    x = (static_cast<float>(width) - lineWidths[l]) * 0.5f;
    lineHeight = 0;
    for (Node* n : lines[l]) {
      Place(*n, x, y, s);
      x += n->size.x + 40 * s;
      lineHeight = std::max(lineHeight, n->size.y);
    }
    y += lineHeight + 8 * s;
  }
  // The middle column.
  float total = 0;
  for (Node& n : middle) {
    Measure(n, s);
    total += n.size.y;
  }
  // The gaps are one fewer than the nodes; the max keeps the unsigned subtraction from wrapping
  // when there are none.
  total += 20 * s * static_cast<float>(std::max<std::size_t>(middle.size(), 1) - 1);
  // Centred in the window, but pushed down when it would run into the top bar, whose lower end y
  // now holds.
  float cy = std::max(y + 10 * s, (static_cast<float>(height) - total) * 0.5f);
  for (Node& n : middle) {
    Place(n, (static_cast<float>(width) - n.size.x) * 0.5f, cy, s);
    cy += n.size.y + 20 * s;
  }

  // Emptied just before painting, so Operate sees this frame's controls only.
  interactive_.clear();
  for (Node& n : top) Paint(n, list, record);
  for (Node& n : middle) Paint(n, list, record);

  // An open drop-down's list over everything.
  if (openDropdown_ && openDropdown_->activeInHierarchy()) {
    if (Dropdown* dropdown = openDropdown_->GetComponent<Dropdown>()) {
      ImDrawList& fg = *ImGui::GetForegroundDrawList();
      const Rect& r = openDropdownRect_;
      for (int i = 0; i < static_cast<int>(dropdown->options().size()); ++i) {
        // Option i lies i + 1 heights below the control's top, the same rule Operate uses to find
        // the pressed row.
        const Rect row{r.x, r.y + r.height * static_cast<float>(i + 1), r.width, r.height};
        const bool chosen = i == dropdown->value();
        fg.AddRectFilled(Min(row), Max(row), ToImColor(chosen ? Color{0.8f, 0.9f, 1, 1} : Color{1, 1, 1, 1}));
        const StyledText t = Style(dropdown->options()[static_cast<std::size_t>(i)], false, Color{0.1f, 0.1f, 0.1f, 1}, 26 * s);
        PaintText(fg, t, Aligned(TextAnchor::MiddleLeft, Rect{row.x + 14 * s, row.y, row.width, row.height}, Measure(t, s)), s);
      }
    }
  } else {
    // Closes the list when its control has been hidden or destroyed.
    openDropdown_ = nullptr;
  }

  DrawGuiCalls(list, record);
  // Comes last because handlers may change or destroy objects, and the nodes painted above hold
  // plain pointers to them. What a click changes is seen in the next frame.
  Operate(pointer);
}

}  // namespace scramble::client
