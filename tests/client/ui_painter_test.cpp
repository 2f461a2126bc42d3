// The interface as the window draws and operates it, without a display: ImGui runs on its own
// (no renderer backend) and the painter's record says what went where.
#include "client/UiPainter.h"
#include "platform/animation.h"
#include "platform/rendering.h"
#include "platform/touch.h"

#include <gtest/gtest.h>
#include <imgui.h>

#include <algorithm>

namespace scramble::client {
namespace {

// Builds small object trees in a World, draws them with UiPainter inside a bare ImGui context and
// checks the FrameRecord that comes back. Input takes the same path: a test reads a widget's box
// from one frame, then passes a PointerState at that place to the next frames and looks at the
// component's state. The fixture owns the context, world, view and painter. Immediate-mode
// controls differ in that a component issues them from OnGUI while the world steps, and the
// painter draws them afterwards.
class LabelDrawer : public Component {
 public:
  void OnGUI() override {
    GUI::Label(Rect{10, 600, 300, 30}, "ping 42 ms");
    GUI::SetNextControlName("chat");
    // The field returns the edited text, which is stored and passed in again next time; the last
    // argument caps it at 20 characters.
    text = GUI::TextField(Rect{10, 640, 400, 30}, text, 20);
  }
  std::string text;
};

class Painter : public ::testing::Test {
 protected:
  Painter() {
    // The context comes first, since GetIO and the painter need a current one.
    ImGui::CreateContext();
    ImGuiIO& io = ImGui::GetIO();
    // With no ini file name ImGui neither loads nor saves window settings, so runs don't affect
    // each other.
    io.IniFilename = nullptr;
    // A platform backend would normally fill in the size and frame time; NewFrame needs both.
    io.DisplaySize = ImVec2(1280, 720);
    io.DeltaTime = 1.0f / 60;
    painter = std::make_unique<UiPainter>();
    unsigned char* pixels = nullptr;
    int w = 0, h = 0;
    // Asking for the pixels builds the font atlas, which NewFrame needs and no renderer backend is
    // here to do. The pixels themselves are not used.
    io.Fonts->GetTexDataAsRGBA32(&pixels, &w, &h);
  }
  ~Painter() override {
    // The painter goes while its ImGui context still exists; as a member it would otherwise
    // outlive the context.
    painter.reset();
    ImGui::DestroyContext();
  }

  /// One drawn frame with the pointer as given.
  FrameRecord Frame(PointerState pointer = {}) {
    // Opens the scope itself, so tests can call this with no world current. Draw has to stand
    // between NewFrame and Render.
    World::Scope scope(world);
    FrameRecord record;
    ImGui::NewFrame();
    painter->Draw(1280, 720, pointer, view, record);
    ImGui::Render();
    return record;
  }
  // Returns the first text recorded under that object name, or null. The pointer leads into the
  // record, so it is valid only as long as that record lives unchanged.
  static const DrawnText* Find(const FrameRecord& r, std::string_view object) {
    for (const DrawnText& t : r.texts) {
      if (t.object == object) return &t;
    }
    return nullptr;
  }
  /// Presses and releases the primary button at the centre of the object's widget.
  void Click(std::string_view object) {
    // An extra frame without input finds where the widget is now, so callers need no coordinates.
    const FrameRecord before = Frame();
    const DrawnText* t = Find(before, object);
    // A failed assertion leaves this helper only; the calling test goes on.
    ASSERT_NE(t, nullptr) << object << " is not drawn";
    const Vector2 at(t->x + t->width / 2, t->y + t->height / 2);
    // After the position the flags mean held, pressed in this frame and released in this frame.
    // Press and release need a frame each.
    Frame(PointerState{at, true, true, false});
    Frame(PointerState{at, false, false, true});
  }

  // Creates in the current world, so the caller must hold a World::Scope.
  Object& Widget(std::string name, Object& parent) { return Object::Create(std::move(name), &parent); }
  // The caption is a Text on a child called "Label", yet the painter records the button under its
  // own object's name, which is what Find and Click look for.
  Button& AddButton(Object& parent, std::string name, std::string caption) {
    Object& o = Widget(std::move(name), parent);
    o.AddComponent<Image>();
    Widget("Label", o).AddComponent<Text>(std::move(caption));
    return o.AddComponent<Button>();
  }

  World world;
  WorldView view;
  std::unique_ptr<UiPainter> painter;
};

TEST_F(Painter, LaysOutLabelsAlongTheTopAndControlsInTheMiddleWithoutOverlaps) {
  World::Scope scope(world);
  Object& hud = Object::Create("HUD");
  Widget("Score", hud).AddComponent<Text>("<b>12</b> <color=red>pts</color>");
  Widget("Timer", hud).AddComponent<Text>("01:30");
  Object& menu = Widget("Menu", hud);
  AddButton(menu, "Play", "PLAY");
  AddButton(menu, "Quit", "QUIT");
  Object& row = Widget("Row", menu);
  AddButton(row, "Left", "<");
  AddButton(row, "Right", ">");
  Widget("Name", menu).AddComponent<InputField>();

  const FrameRecord r = Frame();
  const DrawnText* score = Find(r, "Score");
  ASSERT_NE(score, nullptr);
  EXPECT_EQ(score->text, "12 pts") << "tags are not shown";
  EXPECT_LT(score->y, 80);
  EXPECT_LT(Find(r, "Timer")->y, 80);
  const DrawnText* play = Find(r, "Play");
  ASSERT_NE(play, nullptr);
  EXPECT_EQ(play->kind, "button");
  // 640 is the middle of the 1280-pixel display.
  EXPECT_NEAR(play->x + play->width / 2, 640, 1) << "the column is centred";
  EXPECT_GT(play->y, 150);
  // The row of two buttons stands side by side.
  EXPECT_NEAR(Find(r, "Left")->y, Find(r, "Right")->y, 0.5f);
  EXPECT_LT(Find(r, "Left")->x, Find(r, "Right")->x);
  std::vector<const DrawnText*> boxes;
  for (const DrawnText& t : r.texts) boxes.push_back(&t);
  for (std::size_t i = 0; i < boxes.size(); ++i) {
    // Starting at i + 1 compares each pair once and no box with itself.
    for (std::size_t j = i + 1; j < boxes.size(); ++j) {
      const DrawnText& a = *boxes[i];
      const DrawnText& b = *boxes[j];
      // Two boxes are apart if one ends before the other begins on either axis. Touching edges
      // pass: a box ending at x = 110 and one starting there do not overlap.
      const bool apart = a.x + a.width <= b.x || b.x + b.width <= a.x || a.y + a.height <= b.y || b.y + b.height <= a.y;
      EXPECT_TRUE(apart) << a.object << " overlaps " << b.object;
    }
  }
}

TEST_F(Painter, AClickRunsTheButtonOnlyWhenPressedAndReleasedOnItAndInteractable) {
  int clicks = 0;
  // Used after the scope below closes; the world owns the object and keeps it alive.
  Button* button;
  {
    World::Scope scope(world);
    Object& canvas = Object::Create("Canvas");
    button = &AddButton(canvas, "Go", "GO");
    button->onClick.AddListener([&] { ++clicks; });
    AddButton(canvas, "Other", "OTHER");
  }
  Click("Go");
  EXPECT_EQ(clicks, 1);

  // Pressed on it, released on another widget: no click.
  const FrameRecord r = Frame();
  const DrawnText* go = Find(r, "Go");
  const DrawnText* other = Find(r, "Other");
  Frame(PointerState{{go->x + 5, go->y + 5}, true, true, false});
  Frame(PointerState{{other->x + 5, other->y + 5}, false, false, true});
  EXPECT_EQ(clicks, 1);

  {
    World::Scope scope(world);
    button->SetInteractable(false);
  }
  // The button is still drawn when not interactable, or Click would fail to find it; the count
  // must stay at 1.
  Click("Go");
  EXPECT_EQ(clicks, 1);
}

TEST_F(Painter, InputFieldTakesFocusTypingBackspaceAndSubmit) {
  InputField* field;
  std::string submitted;
  {
    World::Scope scope(world);
    Object& canvas = Object::Create("Canvas");
    field = &Widget("Nickname", canvas).AddComponent<InputField>();
    field->SetCharacterLimit(12);
    field->onSubmit.AddListener([&](std::string text) { submitted = std::move(text); });
  }
  Click("Nickname");
  // Opened after Click, which uses a scope of its own, because the calls below work on the focused
  // field of the current world.
  World::Scope scope(world);
  EXPECT_TRUE(field->isFocused());
  EXPECT_TRUE(UiPainter::TypingFocused());
  EXPECT_TRUE(painter->Type("Zoë"));
  EXPECT_TRUE(painter->Type("y"));
  // Takes off the "y" and leaves the ë, which is two bytes in UTF-8, whole.
  EXPECT_TRUE(painter->EditKey(KeyCode::Backspace));
  EXPECT_EQ(field->text(), "Zoë");
  EXPECT_TRUE(painter->EditKey(KeyCode::Return));
  EXPECT_EQ(submitted, "Zoë");
  EXPECT_FALSE(field->isFocused());
  EXPECT_FALSE(painter->Type("x")) << "typing without a focused field goes to the game";
}

TEST_F(Painter, ToggleSliderAndDropdownFollowThePointer) {
  Toggle* toggle;
  Slider* slider;
  Dropdown* dropdown;
  {
    World::Scope scope(world);
    Object& canvas = Object::Create("Options");
    Object& fog = Widget("Fog", canvas);
    toggle = &fog.AddComponent<Toggle>();
    Widget("Label", fog).AddComponent<Text>("Fog");
    slider = &Widget("Volume", canvas).AddComponent<Slider>();
    // With a range of 0 to 10, three quarters of the track is 7.5.
    slider->SetRange(0, 10);
    dropdown = &Widget("Quality", canvas).AddComponent<Dropdown>();
    dropdown->SetOptions({"Low", "Medium", "High"});
  }
  Click("Fog");
  EXPECT_TRUE(toggle->isOn());

  // Drag the slider's handle to three quarters of its track.
  FrameRecord r = Frame();
  ASSERT_EQ(Find(r, "Volume"), nullptr) << "a slider shows no text";
  // The slider sits between the toggle and the drop-down in the column.
  const DrawnText* fogBox = Find(r, "Fog");
  const DrawnText* quality = Find(r, "Quality");
  ASSERT_NE(quality, nullptr);
  // The slider leaves no entry to look up, so its height is taken as halfway between the bottom of
  // the toggle and the top of the drop-down.
  const float sliderY = (fogBox->y + fogBox->height + quality->y) / 2;
  // The layout is scaled by 720/1080, two thirds. The 360-unit track becomes 240 pixels wide and,
  // centred on 640, starts at 520; the drag ends at 520 + 180 = 700.
  const float left = 640 - 180 * (720.0f / 1080), width = 360 * (720.0f / 1080);
  // Three frames make the drag: press near the left end, move while held, release. The tolerance
  // of 0.2 below is about 5 pixels of track.
  Frame(PointerState{{left + 5, sliderY}, true, true, false});
  Frame(PointerState{{left + width * 0.75f, sliderY}, true, false, false});
  Frame(PointerState{{left + width * 0.75f, sliderY}, false, false, true});
  EXPECT_NEAR(slider->value(), 7.5f, 0.2f);

  // The drop-down opens below itself; the second row picks "Medium".
  Click("Quality");
  r = Frame();
  // Assigning r replaced the texts the old pointers led to, so the drop-down is looked up again;
  // fogBox must not be used from here on.
  quality = Find(r, "Quality");
  // Rows are as tall as the closed box. Counted in heights from its top, the box covers 0 to 1,
  // "Low" 1 to 2 and "Medium" 2 to 3, so 2.5 hits the middle of the second row.
  const Vector2 second(quality->x + 20, quality->y + quality->height * 2.5f);
  Frame(PointerState{second, true, true, false});
  Frame(PointerState{second, false, false, true});
  // Values count from 0, so the second option is 1.
  EXPECT_EQ(dropdown->value(), 2 - 1);
  EXPECT_EQ(Find(Frame(), "Quality")->text, "Medium");
}

TEST_F(Painter, AnOnScreenButtonHoldsItsKeyWhilePressedAndShowsItsName) {
  TouchButton* jump;
  {
    World::Scope scope(world);
    Object& pad = Object::Create("TouchPad");
    Object& button = Widget("JumpButton", pad);
    button.AddComponent<Image>();
    jump = &button.AddComponent<TouchButton>();
    // The button has no label child, so the text shown comes from this key.
    jump->key = KeyCode::Space;
  }
  const FrameRecord r = Frame();
  const DrawnText* shown = Find(r, "JumpButton");
  ASSERT_NE(shown, nullptr);
  EXPECT_EQ(shown->text, "Space");
  const Vector2 at(shown->x + 5, shown->y + 5);
  Frame(PointerState{at, true, true, false});
  EXPECT_TRUE(jump->isPressed());
  Frame(PointerState{at, false, false, true});
  EXPECT_FALSE(jump->isPressed());
}

TEST_F(Painter, WorldLabelsAreNameTagsAtTheirProjectedPlace) {
  {
    World::Scope scope(world);
    Object& avatar = Object::Create("Avatar");
    avatar.AddComponent<MeshRenderer>(MeshShape::Capsule);
    Object& tag = Object::Create("NameLabel", &avatar);
    tag.SetLocalPosition({0, 2.5f, 0});
    tag.AddComponent<Text>("Ada");
  }
  view.cameraPosition = {0, 2, -10};
  view.project = [](const Vector3& p) { return std::optional<Vector2>(Vector2(600 + p.x, 300 - p.y * 10)); };
  const FrameRecord r = Frame();
  const DrawnText* tag = Find(r, "NameLabel");
  ASSERT_NE(tag, nullptr);
  EXPECT_EQ(tag->kind, "name");
  EXPECT_NEAR(tag->x + tag->width / 2, 600, 1);
  EXPECT_NEAR(tag->y + tag->height / 2, 275, 1);
}

TEST_F(Painter, ImmediateModeControlsAreDrawnAtTheirRectangles) {
  {
    World::Scope scope(world);
    Object::Create("Overlay").AddComponent<LabelDrawer>();
    // Focus and typing are requested before OnGUI has run once, so they have to wait for the field
    // named "chat" to appear.
    GUI::FocusControl("chat");
    GuiInput::Type("hi");
  }
  // OnGUI runs during these steps. The typed text must be used once: a repeat would show more than
  // "hi".
  for (int i = 0; i < 3; ++i) world.Step(0.02f);
  const FrameRecord r = Frame();
  std::vector<std::string> gui;
  for (const DrawnText& t : r.texts) {
    if (t.kind == "gui") gui.push_back(t.text);
  }
  // Compares order as well: the label is issued before the field.
  EXPECT_EQ(gui, (std::vector<std::string>{"ping 42 ms", "hi"}));
  World::Scope scope(world);
  EXPECT_TRUE(UiPainter::TypingFocused());
}

TEST_F(Painter, AnAnimatedPanelPopsUpForItsClipAndAgainWhenTriggered) {
  Animator* animator;
  {
    World::Scope scope(world);
    Object& hud = Object::Create("HUD");
    Object& panel = Widget("CheckpointAlert", hud);
    panel.AddComponent<Image>();
    animator = &panel.AddComponent<Animator>();
    animator->AddTrigger("show");
    Widget("Text", panel).AddComponent<Text>("CHECKPOINT!");
  }
  world.Step(0.02f);
  // The search is for the child text, so it also shows that hiding the panel hides what is inside
  // it.
  EXPECT_NE(Find(Frame(), "Text"), nullptr);
  for (int i = 0; i < 15; ++i) world.Step(0.3f);  // 4.5 s of game time
  EXPECT_EQ(Find(Frame(), "Text"), nullptr) << "the pop-up outlived its clip";
  {
    World::Scope scope(world);
    animator->SetTrigger("show");
  }
  // Drawn without a world step after SetTrigger, so the trigger alone has to bring the panel back.
  EXPECT_NE(Find(Frame(), "Text"), nullptr) << "a new trigger shows it again";
}

}  // namespace
}  // namespace scramble::client
