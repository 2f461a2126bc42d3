// The interface as the window draws and operates it, without a display: ImGui runs on its own
// (no renderer backend) and the painter's record says what went where.
#include "HeadlessUi.h"
#include "client/UiPainter.h"
#include "platform/animation.h"
#include "platform/rendering.h"
#include "platform/touch.h"
#include "runtime/ads/HouseAdverts.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <imgui.h>

#include <algorithm>

namespace scramble::client {
namespace {

// Keeps the edited text between frames: OnGUI passes `text` in and stores what the field hands
// back, so typing survives from one run to the next.
class LabelDrawer : public Component {
 public:
  void OnGUI() override {
    GUI::Label(Rect{10, 600, 300, 30}, "ping 42 ms");
    // The name has to be set before the field is made, since it goes to the next control. The test
    // focuses the field by this name.
    GUI::SetNextControlName("chat");
    text = GUI::TextField(Rect{10, 640, 400, 30}, text, 20);
  }
  std::string text;
};

// Tests build objects in `world` inside a World::Scope, draw with Frame, and read the returned
// record. Input is played as a series of frames, each with its own pointer state; game time moves
// just when a test calls world.Step, not when a frame is drawn.
class Painter : public ::testing::Test {
 protected:

  /// One drawn frame with the pointer as given.
  FrameRecord Frame(PointerState pointer = {}, int width = 1280, int height = 720) {
    World::Scope scope(world);
    FrameRecord record;
    // ImGui takes the display size at NewFrame, so it is set first; this is what lets one test
    // draw at several window sizes.
    ImGui::GetIO().DisplaySize = ImVec2(static_cast<float>(width), static_cast<float>(height));
    ImGui::NewFrame();
    painter->Draw(width, height, pointer, view, record);
    ImGui::Render();
    return record;
  }
  // Gives the first widget recorded for the object, or null. The pointer goes into the record's
  // own list, so the record must outlive it; assigning a new frame to the same variable makes
  // older pointers stale.
  static const DrawnWidget* WidgetOf(const FrameRecord& r, std::string_view object) {
    for (const DrawnWidget& w : r.widgets) {
      if (w.object == object) return &w;
    }
    return nullptr;
  }
  // Looks among the texts, where a button's caption is filed under the button's own name and not
  // its "Label" child's. A widget without text, such as a slider, is not found here and needs
  // WidgetOf.
  static const DrawnText* Find(const FrameRecord& r, std::string_view object) {
    for (const DrawnText& t : r.texts) {
      if (t.object == object) return &t;
    }
    return nullptr;
  }
  /// Presses and releases the primary button at the centre of the object's widget.
  void Click(std::string_view object) {
    // A frame without pointer input comes first, to learn where the widget stands now.
    const FrameRecord before = Frame();
    const DrawnText* t = Find(before, object);
    // A fatal assertion leaves just this helper; the calling test carries on after it.
    ASSERT_NE(t, nullptr) << object << " is not drawn";
    const Vector2 at(t->x + t->width / 2, t->y + t->height / 2);
    // The flags are held, pressed in this frame and released in this frame. Press and release take
    // a frame each; a drag puts frames with held alone between them.
    Frame(PointerState{at, true, true, false});
    Frame(PointerState{at, false, false, true});
  }

  // The caller must hold a World::Scope, as objects are created in the current world.
  Object& Widget(std::string name, Object& parent) { return Object::Create(std::move(name), &parent); }
  // Builds the shape the tests use for a button: an image, a "Label" child with the caption, and
  // the Button itself. The Button is returned so that a test can add a listener or reach the
  // object to place it.
  Button& AddButton(Object& parent, std::string name, std::string caption) {
    Object& o = Widget(std::move(name), parent);
    o.AddComponent<Image>();
    Widget("Label", o).AddComponent<Text>(std::move(caption));
    return o.AddComponent<Button>();
  }

  HeadlessUi ui;
  // A reference into `ui`, so `ui` has to be declared before it.
  std::unique_ptr<UiPainter>& painter = ui.painter;
  World world;
  // Handed to the painter in every frame; tests of name tags set its camera and projection before
  // they draw.
  WorldView view;
};

TEST_F(Painter, LaysOutLabelsAlongTheTopAndControlsInTheMiddleWithoutOverlaps) {
  World::Scope scope(world);
  Object& hud = Object::Create("HUD");
  Widget("Score", hud).AddComponent<Text>("<b>12</b> <color=red>pts</color>");
  Widget("Timer", hud).AddComponent<Text>("01:30");
  Object& menu = Widget("Menu", hud);
  AddButton(menu, "Play", "PLAY");
  AddButton(menu, "Quit", "QUIT");
  // The row has no component of its own: it is there to group its two buttons.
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
  // 640 is half of the 1280 pixel window.
  EXPECT_NEAR(play->x + play->width / 2, 640, 1) << "the column is centred";
  EXPECT_GT(play->y, 150);
  // The row of two buttons stands side by side.
  EXPECT_NEAR(Find(r, "Left")->y, Find(r, "Right")->y, 0.5f);
  EXPECT_LT(Find(r, "Left")->x, Find(r, "Right")->x);
  std::vector<const DrawnText*> boxes;
  for (const DrawnText& t : r.texts) boxes.push_back(&t);
  for (std::size_t i = 0; i < boxes.size(); ++i) {
    for (std::size_t j = i + 1; j < boxes.size(); ++j) {
      const DrawnText& a = *boxes[i];
      const DrawnText& b = *boxes[j];
      // Two boxes are apart when one ends at or before the start of the other on either axis.
      // Touching edges pass: a box from 0 to 10 and one from 10 to 20 do not overlap.
      const bool apart = a.x + a.width <= b.x || b.x + b.width <= a.x || a.y + a.height <= b.y || b.y + b.height <= a.y;
      EXPECT_TRUE(apart) << a.object << " overlaps " << b.object;
    }
  }
}

TEST_F(Painter, AClickRunsTheButtonOnlyWhenPressedAndReleasedOnItAndInteractable) {
  int clicks = 0;
  // Stays usable after the scope closes, because the object belongs to `world`, which lives as
  // long as the test.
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
  // The press lands 5 pixels inside the corner of one button and the release 5 pixels inside the
  // other. The count must stay at 1: neither button may take half a click as a whole one.
  Frame(PointerState{{go->x + 5, go->y + 5}, true, true, false});
  Frame(PointerState{{other->x + 5, other->y + 5}, false, false, true});
  EXPECT_EQ(clicks, 1);

  {
    World::Scope scope(world);
    button->SetInteractable(false);
  }
  // Click finds the button by its text, so this also shows that a button which cannot be used is
  // still drawn.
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
  // Click opens a scope of its own, but the calls below go straight to the field and the painter,
  // so the test needs one from here on.
  World::Scope scope(world);
  EXPECT_TRUE(field->isFocused());
  EXPECT_TRUE(UiPainter::TypingFocused());
  EXPECT_TRUE(painter->Type("Zoë"));
  EXPECT_TRUE(painter->Type("y"));
  // Takes the "y" away and leaves the two-byte "ë" before it whole.
  EXPECT_TRUE(painter->EditKey(KeyCode::Backspace));
  EXPECT_EQ(field->text(), "Zoë");
  // Return both submits the text and gives up the focus, which is why the next Type is refused.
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
    // With a range of 0 to 10, the middle of the track must read 5 and its end 10.
    slider->SetRange(0, 10);
    dropdown = &Widget("Quality", canvas).AddComponent<Dropdown>();
    dropdown->SetOptions({"Low", "Medium", "High"});
  }
  Click("Fog");
  EXPECT_TRUE(toggle->isOn());

  // Drag the slider's handle to the middle of its track, then past its end.
  FrameRecord r = Frame();
  ASSERT_EQ(Find(r, "Volume"), nullptr) << "a slider shows no text";
  const DrawnWidget* track = nullptr;
  for (const DrawnWidget& w : r.widgets) {
    if (w.object == "Volume") track = &w;
  }
  ASSERT_NE(track, nullptr);
  EXPECT_EQ(track->kind, "slider");
  // The slider sits between the toggle and the drop-down in the column.
  EXPECT_GT(track->y, Find(r, "Fog")->y);
  EXPECT_LT(track->y, Find(r, "Quality")->y);
  const float sliderY = track->y + track->height / 2, middle = track->x + track->width / 2;
  // Pressed near the left end, moved while held, then released: the value has to follow the move
  // and not stay where the press began.
  Frame(PointerState{{track->x + 5, sliderY}, true, true, false});
  Frame(PointerState{{middle, sliderY}, true, false, false});
  Frame(PointerState{{middle, sliderY}, false, false, true});
  EXPECT_NEAR(slider->value(), 5, 0.01f);
  Frame(PointerState{{middle, sliderY}, true, true, false});
  // The pointer is now 50 pixels beyond the track. The slider keeps following the drag it began,
  // and its value stops at the top of the range.
  Frame(PointerState{{track->x + track->width + 50, sliderY}, true, false, false});
  Frame(PointerState{{track->x + track->width + 50, sliderY}, false, false, true});
  EXPECT_NEAR(slider->value(), 10, 0.01f);

  // The drop-down opens below itself; the second row picks "Medium".
  Click("Quality");
  // Replaces the record that `track` points into, so `track` must not be used after this.
  r = Frame();
  const DrawnText* quality = Find(r, "Quality");
  // Measured from the top of the closed control in its own heights: the control fills 0 to 1, the
  // first row 1 to 2 and the second 2 to 3, so 2.5 is the middle of the second row.
  const Vector2 second(quality->x + 20, quality->y + quality->height * 2.5f);
  Frame(PointerState{second, true, true, false});
  Frame(PointerState{second, false, false, true});
  // Values count from zero, so the second row is 1.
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
    // The object has no Text child, so the caption shown is the name of the key it holds.
    jump = &button.AddComponent<TouchButton>();
    jump->key = KeyCode::Space;
  }
  const FrameRecord r = Frame();
  const DrawnText* shown = Find(r, "JumpButton");
  ASSERT_NE(shown, nullptr);
  EXPECT_EQ(shown->text, "Space");
  const Vector2 at(shown->x + 5, shown->y + 5);
  // The key is down from the press until the release, unlike a Button, which acts on the release.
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
  // The tag at (0, 2.5, 0) projects to x = 600 + 0 and y = 300 - 2.5 * 10 = 275, where the centre
  // of its text is expected.
  view.project = [](const Vector3& p) { return std::optional<Vector2>(Vector2(600 + p.x, 300 - p.y * 10)); };
  const FrameRecord r = Frame();
  const DrawnText* tag = Find(r, "NameLabel");
  ASSERT_NE(tag, nullptr);
  EXPECT_EQ(tag->kind, "name");
  EXPECT_NEAR(tag->x + tag->width / 2, 600, 1);
  EXPECT_NEAR(tag->y + tag->height / 2, 275, 1);
}

// Name tags lie under the whole interface: one that a button hides is not read, while the
// button's own caption and a tag in the open are.
TEST_F(Painter, ANameTagUnderAButtonIsCoveredAndTheButtonsCaptionIsNot) {
  {
    World::Scope scope(world);
    Object& canvas = Object::Create("Canvas");
    AddButton(canvas, "Chat", "CHAT ON").object().AddComponent<RectTransform>().At({1, 1}, {200, 50}, {-24, -24});
    for (const char* name : {"Hidden", "Open"}) {
      Object& avatar = Object::Create(std::string("Avatar") + name);
      avatar.AddComponent<MeshRenderer>(MeshShape::Capsule);
      Object& tag = Object::Create(name, &avatar);
      tag.AddComponent<Text>("Bo");
    }
    // Five units to the left project to 1156 - 500 = 656, well clear of the button, whose left
    // edge is at 1056. The other avatar stays at the origin and so lands on the button's centre.
    Object::Find("AvatarOpen")->SetLocalPosition({-5, 0, 0});
  }
  view.cameraPosition = {0, 0, -10};
  // The hidden tag at the button's centre (1156, 671 in a 1280x720 window), the other far off it.
  view.project = [](const Vector3& p) { return std::optional<Vector2>(Vector2(1156 + p.x * 100, 671 - p.y)); };
  const FrameRecord r = Frame();
  ASSERT_NE(Find(r, "Hidden"), nullptr);
  EXPECT_TRUE(Find(r, "Hidden")->covered);
  ASSERT_NE(Find(r, "Open"), nullptr);
  EXPECT_FALSE(Find(r, "Open")->covered);
  ASSERT_NE(Find(r, "Chat"), nullptr);
  EXPECT_EQ(Find(r, "Chat")->kind, "button");
  EXPECT_FALSE(Find(r, "Chat")->covered);
}

TEST_F(Painter, ImmediateModeControlsAreDrawnAtTheirRectangles) {
  {
    World::Scope scope(world);
    Object::Create("Overlay").AddComponent<LabelDrawer>();
    // Focus and typing come before the field has been drawn once, so both have to wait until OnGUI
    // makes a control named "chat".
    GUI::FocusControl("chat");
    GuiInput::Type("hi");
  }
  for (int i = 0; i < 3; ++i) world.Step(0.02f);
  const FrameRecord r = Frame();
  std::vector<std::string> gui;
  for (const DrawnText& t : r.texts) {
    if (t.kind == "gui") gui.push_back(t.text);
  }
  // The texts come in the order OnGUI draws them, and once each although the world was stepped
  // three times.
  EXPECT_EQ(gui, (std::vector<std::string>{"ping 42 ms", "hi"}));
  World::Scope scope(world);
  // Typing focus covers immediate-mode fields as well as InputField.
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
  EXPECT_NE(Find(Frame(), "Text"), nullptr);
  for (int i = 0; i < 15; ++i) world.Step(0.3f);  // 4.5 s of game time
  EXPECT_EQ(Find(Frame(), "Text"), nullptr) << "the pop-up outlived its clip";
  {
    World::Scope scope(world);
    // The panel was hidden and not destroyed, so the trigger brings the same one back, without a
    // step in between.
    animator->SetTrigger("show");
  }
  EXPECT_NE(Find(Frame(), "Text"), nullptr) << "a new trigger shows it again";
}

TEST_F(Painter, AnchoredWidgetsStandAtTheirRectanglesScaledWithTheWindowAndInsideIt) {
  {
    World::Scope scope(world);
    Object& canvas = Object::Create("Canvas");
    AddButton(canvas, "Play", "PLAY").object().AddComponent<RectTransform>().At({1, 1}, {200, 50}, {-24, -24});
    // The offset would put the whole button beyond the left edge of the window.
    AddButton(canvas, "Astray", "ASTRAY").object().AddComponent<RectTransform>().At({0, 0.5f}, {200, 50}, {-400, 0});
  }
  struct Case {
    int width, height;
    Rect play;
  };
  // The size and the 24 pixel margin scale together. At 640x360 the scale is a half: x = 640 - 12
  // - 100 = 528 and y = 360 - 12 - 25 = 323. At 1600x720 it stays 1, so a wider window moves the
  // button to x = 1600 - 24 - 200 = 1376 without making it larger.
  for (const Case& c : {Case{1280, 720, {1056, 646, 200, 50}}, Case{640, 360, {528, 323, 100, 25}},
                        Case{2560, 1440, {2112, 1292, 400, 100}}, Case{1600, 720, {1376, 646, 200, 50}}}) {
    SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
    const FrameRecord r = Frame({}, c.width, c.height);
    const DrawnWidget* play = WidgetOf(r, "Play");
    ASSERT_NE(play, nullptr);
    EXPECT_EQ((Rect{play->x, play->y, play->width, play->height}), c.play);
    EXPECT_TRUE(play->interactive);
    // A rectangle that would reach past the window's edge is kept inside it.
    EXPECT_EQ(WidgetOf(r, "Astray")->x, 0);
  }
}

TEST_F(Painter, ChildrenWithoutARectangleFlowInsideTheirParentsAndAModalPanelTakesTheClicksOverWhatIsUnderIt) {
  int under = 0, ok = 0;
  {
    World::Scope scope(world);
    Object& canvas = Object::Create("Canvas");
    Button& behind = AddButton(canvas, "Behind", "BEHIND");
    // Centred 120 pixels above the middle of the window, it covers x 540 to 740 and y 215 to 265,
    // which lies within the card.
    behind.object().AddComponent<RectTransform>().At({0.5f, 0.5f}, {200, 50}, {0, -120});
    behind.onClick.AddListener([&] { ++under; });
    Object& prompt = Widget("Prompt", canvas);
    prompt.AddComponent<Image>().color = Color{0, 0, 0, 0.7f};
    // The prompt spans the whole window, so it lies over the button wherever the card ends.
    prompt.AddComponent<RectTransform>().Span({0, 0}, {1, 1});
    Object& card = Widget("Card", prompt);
    card.AddComponent<Image>().color = Color{0.1f, 0.1f, 0.2f, 1};
    card.AddComponent<RectTransform>().At({0.5f, 0.5f}, {400, 300}).padding = 20;
    Widget("Message", card).AddComponent<Text>("Still there?");
    AddButton(card, "Ok", "OK").onClick.AddListener([&] { ++ok; });
    AddButton(card, "Later", "LATER");
  }
  const FrameRecord r = Frame();
  const DrawnWidget* card = WidgetOf(r, "Card");
  ASSERT_NE(card, nullptr);
  EXPECT_EQ((Rect{card->x, card->y, card->width, card->height}), (Rect{440, 210, 400, 300}));
  // The card's children stack top to bottom across its width, inside its padding.
  const DrawnWidget* okButton = WidgetOf(r, "Ok");
  const DrawnWidget* later = WidgetOf(r, "Later");
  // The card starts at 440 and its padding is 20, so its content starts at 460 and is 400 - 40 =
  // 360 wide; its foot is at 210 + 300 - 20 = 490.
  EXPECT_EQ(okButton->x, 460);
  EXPECT_EQ(okButton->width, 360);
  EXPECT_LT(WidgetOf(r, "Message")->y, okButton->y);
  EXPECT_GE(later->y, okButton->y + okButton->height);
  EXPECT_LE(later->y + later->height, 490);
  // The button under the prompt takes no clicks, and the record says so.
  EXPECT_FALSE(WidgetOf(r, "Behind")->interactive);
  // The card's content starts at y 230, so this point meets none of the card's own buttons, though
  // it is inside the one behind.
  const Vector2 behindAt(545, 218);  // in the card's padding, over the hidden button
  Frame(PointerState{behindAt, true, true, false});
  Frame(PointerState{behindAt, false, false, true});
  EXPECT_EQ(under, 0);
  Click("Ok");
  EXPECT_EQ(ok, 1);
}

TEST_F(Painter, TheRewardedVideoIsDrawnWithItsCountdownAndAClose) {
  // Empty until the callback runs, which tells an advert that has not reported yet from one
  // reported as not watched.
  std::optional<bool> completed;
  {
    World::Scope scope(world);
    HouseAdverts::Current().Initialize();
    HouseAdverts::Current().ShowRewardedVideo([&](bool watched) { completed = watched; });
  }
  world.Step(0.02f);
  const FrameRecord r = Frame();
  EXPECT_TRUE(r.advert);
  EXPECT_TRUE(r.advertRewarded);
  std::vector<std::string> shown;
  for (const DrawnText& t : r.texts) shown.push_back(t.text);
  EXPECT_THAT(shown, ::testing::Contains("Reward in 3 s"));
  const DrawnWidget* close = WidgetOf(r, "AdvertClose");
  ASSERT_NE(close, nullptr);
  EXPECT_TRUE(close->interactive);
  // Closed before its end: skipped, no reward.
  const Vector2 at(close->x + close->width / 2, close->y + close->height / 2);
  Frame(PointerState{at, true, true, false});
  Frame(PointerState{at, false, false, true});
  world.Step(0.02f);
  EXPECT_EQ(completed, std::optional<bool>(false));
  EXPECT_FALSE(Frame().advert);
}

TEST_F(Painter, ALogScrollsBackWithTheWheelAsFarAsItsOldestLineAndHoldsStillWhileLinesArrive) {
  Text* log;
  std::string lines;
  for (int i = 1; i <= 30; ++i) lines += "\nline " + std::to_string(i);
  {
    World::Scope scope(world);
    Object& panel = Object::Create("ChatPanel");
    panel.AddComponent<Image>().color = Color{0, 0, 0, 0.5f};
    panel.AddComponent<RectTransform>().At({0, 1}, {400, 220}, {216, -146});
    Object& o = Widget("ChatLog", panel);
    log = &o.AddComponent<Text>(lines);
    log->fontSize = 16;
    log->alignment = TextAnchor::LowerLeft;
    o.AddComponent<RectTransform>().At({0, 0}, {380, 120}, {200, 68}).showLatestLines = true;
  }
  // Draws one frame and gives the part of the log that is visible in it, or an empty string if
  // none is drawn.
  auto shown = [&](PointerState pointer = {}) {
    const FrameRecord r = Frame(pointer);
    const DrawnText* t = Find(r, "ChatLog");
    return t ? t->text : std::string();
  };
  auto first = [](const std::string& text) { return text.substr(0, text.find('\n')); };
  // Without a newline rfind gives npos, and npos + 1 wraps to 0, so a single line comes back
  // whole.
  auto last = [](const std::string& text) { return text.substr(text.rfind('\n') + 1); };
  const FrameRecord r = Frame();
  const DrawnWidget* panel = WidgetOf(r, "ChatPanel");
  ASSERT_NE(panel, nullptr);
  const Vector2 over(panel->x + 20, panel->y + 20), away(panel->x + panel->width + 50, panel->y - 50);
  // Positive notches go back towards older lines, negative ones towards the newest. No button is
  // held.
  auto wheel = [&](Vector2 at, float notches) {
    PointerState p;
    p.position = at;
    p.wheel = notches;
    return shown(p);
  };

  const std::string newest = shown();
  EXPECT_EQ(last(newest), "line 30");
  // How many lines fit depends on the font and the box, so the count is taken from the first frame
  // and later expectations are worked out from it.
  const int visible = static_cast<int>(std::count(newest.begin(), newest.end(), '\n')) + 1;
  ASSERT_GT(visible, 2);
  ASSERT_LT(visible, 30) << "the box shows every line: nothing to scroll";

  EXPECT_EQ(last(wheel(over, 1)), "line 27") << "a notch goes three lines back";
  EXPECT_EQ(last(wheel(away, 5)), "line 27") << "the wheel away from the log leaves it";
  EXPECT_EQ(first(wheel(over, 100)), "line 1") << "as far back as the oldest line";
  EXPECT_EQ(last(shown()), "line " + std::to_string(visible)) << "and no farther";
  EXPECT_EQ(last(wheel(over, -1)), "line " + std::to_string(visible + 3));
  {
    World::Scope scope(world);
    // Two more lines at the foot put the view two lines farther from it. The position has to grow
    // by as much, or the text being read would slide.
    log->text = lines + "\nline 31\nline 32";
  }
  EXPECT_EQ(last(shown()), "line " + std::to_string(visible + 3)) << "new lines moved what the player reads";
  // Far more notches than there are lines: the scroll stops at the foot. Being there again is what
  // makes the log follow the line added next.
  EXPECT_EQ(last(wheel(over, -100)), "line 32") << "back down to the newest";
  {
    World::Scope scope(world);
    log->text = lines + "\nline 31\nline 32\nline 33";
  }
  EXPECT_EQ(last(shown()), "line 33") << "at the foot the log follows new lines";
}

}  // namespace
}  // namespace scramble::client
