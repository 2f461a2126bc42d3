// The immediate-mode interface: recorded controls, one event per frame, named focus, text fields.

#include "EngineFixture.h"
#include "platform/ui.h"

#include <gmock/gmock.h>

namespace scramble::testing {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

/// An overlay chat line in the style of the game's: Return sends, the field takes the typing.
class ChatLine : public Component {
 public:
  void OnGUI() override {
    const float h = static_cast<float>(Screen::height());
    GuiEvent& e = GuiEvent::current();
    events.push_back(e.type);
    // Return is handled before the field is drawn, so the field in this same pass already shows
    // the cleared text.
    if (e.type == GuiEventType::KeyDown && e.keyCode == KeyCode::Return) {
      sent.push_back(input);
      input.clear();
    }
    GUI::Label(Rect{5, h - 25, 200, 25}, "Say:");
    // The name applies to the next control alone: the label before it stays unnamed and the field
    // gets it.
    GUI::SetNextControlName("ChatField");
    GUIStyle style = GUI::skin().box;
    style.alignment = TextAnchor::MiddleLeft;
    input = GUI::TextField(Rect{35, h - 27, 400, 22}, input, limit, style);
    // Asking after the field is drawn means the focus shows from the following pass on. Tests that
    // type therefore run one frame first.
    if (focus) GUI::FocusControl("ChatField");
  }
  std::string input;
  int limit = 60;
  bool focus = true;
  std::vector<std::string> sent;
  std::vector<GuiEventType> events;
};

class Gui : public EngineTest {
 protected:
  // Built with the fixture, after its EngineTest base, so each test starts with the component
  // already in place.
  ChatLine& chat = Object::Create("chat").AddComponent<ChatLine>();
};

TEST_F(Gui, EachFrameRecordsTheControlsOfItsOwnPass) {
  Screen::SetResolution(800, 600);
  Run(1);
  ASSERT_EQ(GUI::Calls().size(), 2u);
  const GuiCall& label = GUI::Calls()[0];
  EXPECT_EQ(label.kind, GuiCall::Kind::Label);
  EXPECT_EQ(label.text, "Say:");
  // The top edge is the screen height less 25: 600 - 25 = 575.
  EXPECT_EQ(label.rect, (Rect{5, 575, 200, 25}));
  EXPECT_EQ(label.controlName, "");
  const GuiCall& field = GUI::Calls()[1];
  EXPECT_EQ(field.kind, GuiCall::Kind::TextField);
  EXPECT_EQ(field.controlName, "ChatField");
  EXPECT_EQ(field.style.name, "box");
  EXPECT_EQ(field.style.alignment, TextAnchor::MiddleLeft);
  EXPECT_EQ(field.maxLength, 60);
  EXPECT_FALSE(field.focused);  // the focus was asked for after the field was drawn

  Run(1);
  EXPECT_EQ(GUI::Calls().size(), 2u);
  EXPECT_TRUE(GUI::Calls()[1].focused);

  // Calls holds the latest pass alone; with the one drawing component disabled, that pass leaves
  // it empty.
  chat.SetEnabled(false);
  Run(1);
  EXPECT_THAT(GUI::Calls(), IsEmpty());
}

TEST_F(Gui, QueuedEventsAreHandedOutOnePerFrameInOrder) {
  Run(1);
  GuiInput::Type("hey");
  EXPECT_EQ(GuiInput::pending(), 3u);
  // Two frames take two of the three queued keys. Of the next two, the first takes "y" and the
  // second finds the queue empty.
  Run(2);
  EXPECT_EQ(chat.input, "he");
  Run(2);
  EXPECT_EQ(chat.input, "hey");
  // A pass without input is a repaint.
  EXPECT_THAT(chat.events, ElementsAre(GuiEventType::Repaint, GuiEventType::KeyDown,
                                       GuiEventType::KeyDown, GuiEventType::KeyDown,
                                       GuiEventType::Repaint));
  EXPECT_EQ(GUI::Calls()[1].text, "hey");
}

TEST_F(Gui, ReturnIsLeftToTheComponentAndTheFieldIsStillDrawnInThatPass) {
  Run(1);
  GuiInput::Type("go");
  GuiInput::KeyDown(KeyCode::Return);
  // Three frames for three events: "g", "o" and Return.
  Run(3);
  EXPECT_THAT(chat.sent, ElementsAre("go"));
  EXPECT_EQ(chat.input, "");
  ASSERT_EQ(GUI::Calls().size(), 2u);
  EXPECT_EQ(GUI::Calls()[1].text, "");
}

TEST_F(Gui, BackspaceRemovesTheLastCharacter) {
  Run(1);
  // The second letter is one character in two bytes. It takes one event, and Backspace removes
  // both bytes, so no broken half is left behind.
  GuiInput::Type("n\xC3\xA9");
  GuiInput::KeyDown(KeyCode::Backspace);
  Run(3);
  EXPECT_EQ(chat.input, "n");
}

TEST_F(Gui, ATextFieldNeverHoldsMoreThanItsLimit) {
  chat.limit = 3;
  Run(1);
  GuiInput::Type("abcdef");
  // Six keys are handed out in six frames, but those after "abc" find the field full and change
  // nothing.
  Run(6);
  EXPECT_EQ(chat.input, "abc");
  // The limit also cuts text that was set from outside, with no key pressed: the next pass returns
  // the first three characters.
  chat.input = "longer than three";
  Run(1);
  EXPECT_EQ(chat.input, "lon");
}

TEST_F(Gui, OnlyTheFieldWhoseNameHasTheFocusTakesTyping) {
  chat.focus = false;
  Run(1);
  GuiInput::Type("x");
  Run(1);
  EXPECT_EQ(chat.input, "");
  EXPECT_EQ(chat.events.back(), GuiEventType::KeyDown);  // not used up by the field

  // Focus can also be given from outside OnGUI, and the name is set at once.
  GUI::FocusControl("ChatField");
  EXPECT_EQ(GUI::GetNameOfFocusedControl(), "ChatField");
  GuiInput::Type("y");
  Run(1);
  EXPECT_EQ(chat.input, "y");
  // A field that takes a key marks the event as used, so code running later in the pass can tell
  // it was consumed.
  EXPECT_EQ(GuiEvent::current().type, GuiEventType::Used);
  GUI::FocusControl("");
  GuiInput::Type("z");
  // chat.focus is false, so OnGUI does not ask for the focus again and "z" goes nowhere.
  Run(1);
  EXPECT_EQ(chat.input, "y");
}

TEST_F(Gui, TheEventQueueIsBounded) {
  // The last ten events do not fit and are dropped, as is all of "more" below; what is already
  // queued stays.
  for (std::size_t i = 0; i < GuiInput::kQueueLimit + 10; ++i) GuiInput::KeyDown(KeyCode::A, 'a');
  GuiInput::Type("more");
  EXPECT_EQ(GuiInput::pending(), GuiInput::kQueueLimit);
  EXPECT_TRUE(world.log().Contains(LogLevel::Warning, "queue is full"));
  Run(1);
  EXPECT_EQ(GuiInput::pending(), GuiInput::kQueueLimit - 1);
}

}  // namespace
}  // namespace scramble::testing
