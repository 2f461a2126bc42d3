// Widgets: buttons, toggles, sliders, drop-downs, input fields, pointer events, cursor, screen.

#include "EngineFixture.h"
#include "platform/ui.h"

#include <gmock/gmock.h>

#include <limits>

namespace scramble::testing {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

/// A component whose handlers note what they received.
class Listener : public Component {
 public:
  void Clicked() { notes.push_back("clicked"); }
  void Changed() { notes.push_back("changed"); }
  // The prefixes keep the two text events apart, so one list shows which event came first.
  void Ended(std::string text) { notes.push_back("end:" + text); }
  void Submitted(std::string text) { notes.push_back("submit:" + text); }
  std::vector<std::string> notes;
};

class Widgets : public EngineTest {
 protected:
  // Lives on an object of its own, so a test can destroy the listener without touching the widget
  // it listens to.
  Listener& listener = Object::Create("listener").AddComponent<Listener>();
};

// --- buttons -----------------------------------------------------------------------------

TEST_F(Widgets, AClickRunsTheHandlersInOrderOnlyWhileTheButtonCanBeOperated) {
  Object& panel = Object::Create("panel");
  auto& button = Object::Create("ok", &panel).AddComponent<Button>();
  std::vector<int> order;
  button.onClick.AddListener([&] { order.push_back(1); });
  button.onClick.AddListener([&] { order.push_back(2); });
  EXPECT_TRUE(button.Click());
  EXPECT_THAT(order, ElementsAre(1, 2));

  // Two separate reasons to refuse a click are tried in turn: the button's own flag, then an
  // inactive ancestor. The flag is set back first, so the second refusal can come just from the
  // panel.
  button.SetInteractable(false);
  EXPECT_FALSE(button.Click());
  button.SetInteractable(true);
  panel.SetActive(false);
  EXPECT_FALSE(button.Click());
  EXPECT_THAT(order, ElementsAre(1, 2));
}

TEST_F(Widgets, AHandlerBoundToADestroyedComponentIsSkipped) {
  auto& button = Object::Create("ok").AddComponent<Button>();
  button.onClick.AddListener(listener, &Listener::Clicked);
  button.Click();
  Destroy(&listener.object());
  Run(1);
  // The result tells that the button was operated, not that a handler ran.
  EXPECT_TRUE(button.Click());  // must not reach the destroyed listener
  // The stale entry is skipped but still counted, so the listener count is no measure of how many
  // handlers will run.
  EXPECT_EQ(button.onClick.listenerCount(), 1u);
}

TEST_F(Widgets, HandlersAddedOrRemovedDuringAClickTakeEffectFromTheNextClick) {
  auto& button = Object::Create("ok").AddComponent<Button>();
  int runs = 0;
  int self = 0;
  // The lambda reads self by reference because its own id is known just after AddListener returns.
  self = button.onClick.AddListener([&] {
    ++runs;
    // The handler removes itself while it is still running, so the event must keep the callable
    // alive until the call returns.
    button.onClick.RemoveListener(self);
    button.onClick.AddListener([&] { runs += 10; });
  });
  button.Click();
  EXPECT_EQ(runs, 1);
  button.Click();
  // The first click adds 1, and the handler it installed waits for the second click, which adds
  // 10. If the first handler were still registered, the total would be at least 12.
  EXPECT_EQ(runs, 11);
}

// --- toggles, sliders, drop-downs --------------------------------------------------------

TEST_F(Widgets, AToggleNotifiesOnlyRealChanges) {
  auto& toggle = Object::Create("fog").AddComponent<Toggle>();
  std::vector<bool> seen;
  toggle.onValueChanged.AddListener([&](bool on) { seen.push_back(on); });
  // The toggle starts off, so this changes nothing and is not reported.
  toggle.SetIsOn(false);
  toggle.SetIsOn(true);
  toggle.SetIsOn(true);
  toggle.SetIsOnWithoutNotify(false);
  // The silent call above has set the state back to off, so this click turns it on and gives the
  // second notification.
  EXPECT_TRUE(toggle.Click());
  EXPECT_THAT(seen, ElementsAre(true, true));
  toggle.SetInteractable(false);
  EXPECT_FALSE(toggle.Click());
  EXPECT_TRUE(toggle.isOn());
}

TEST_F(Widgets, ASliderClampsEveryValueIntoItsRange) {
  auto& slider = Object::Create("volume").AddComponent<Slider>();
  struct Case {
    float min, max;
    bool whole;
    float in, out;
  };
  const float nan = std::numeric_limits<float>::quiet_NaN();
  for (const Case c : {
           Case{0, 1, false, 2, 1},         // a stored default of 2 on a 0..1 slider
           Case{0, 1, false, -3, 0},
           Case{0, 1, false, 0.25f, 0.25f},
           Case{0.1f, 10, false, 2, 2},
           Case{10, 0, false, 12, 10},      // a reversed range still bounds the value
           Case{0, 80, true, 52.6f, 53},
           Case{0.2f, 0.8f, true, 0.5f, 0.5f},  // no whole number inside: clamped only
       }) {
    slider.SetRange(c.min, c.max);
    slider.SetWholeNumbers(c.whole);
    // Set last, after the range and the whole-number flag, so the result depends on this row's
    // settings and not on what the previous row left behind.
    slider.SetValue(c.in);
    EXPECT_FLOAT_EQ(slider.value(), c.out) << c.min << ".." << c.max << " <- " << c.in;
  }
  // Restores a plain 0 to 1 range and a known value, so that the check after the NaN can tell a
  // kept value from a changed one.
  slider.SetRange(0, 1);
  slider.SetWholeNumbers(false);
  slider.SetValue(0.5f);
  // NaN compares false with both bounds, so a simple clamp would let it through. It is refused
  // with an error, and the old value stays.
  slider.SetValue(nan);
  EXPECT_EQ(slider.value(), 0.5f);
  EXPECT_TRUE(world.log().Contains(LogLevel::Error, "non-finite"));
}

TEST_F(Widgets, ASliderNotifiesChangesIncludingThoseANewRangeMakes) {
  auto& slider = Object::Create("sens").AddComponent<Slider>();
  std::vector<float> seen;
  slider.onValueChanged.AddListener([&](float v) { seen.push_back(v); });
  slider.onValueChanged.AddListener(listener, &Listener::Changed);  // reads the slider itself
  // The value 0 already lies inside the new range, so nothing is reported.
  slider.SetRange(0, 10);
  slider.SetValue(8);
  slider.SetValue(8);
  slider.SetRange(0, 5);  // moves the value to 5
  slider.SetValueWithoutNotify(1);
  EXPECT_THAT(seen, ElementsAre(8, 5));
  EXPECT_THAT(listener.notes, ElementsAre("changed", "changed"));
  // The silent call changed the value all the same: 1 in a range of 0 to 5 is 0.2.
  EXPECT_FLOAT_EQ(slider.normalizedValue(), 0.2f);
}

TEST_F(Widgets, ADropdownValueIsAlwaysAValidIndex) {
  auto& dropdown = Object::Create("quality").AddComponent<Dropdown>();
  std::vector<int> seen;
  dropdown.onValueChanged.AddListener([&](int v) { seen.push_back(v); });
  // With no options there is no valid index above 0, so the value stays at 0 and nothing is
  // reported.
  dropdown.SetValue(3);
  EXPECT_EQ(dropdown.value(), 0);  // no options yet
  EXPECT_EQ(dropdown.captionText(), "");
  dropdown.SetOptions({"Low", "Medium", "High"});
  // Clamped to the last of three options, index 2. Setting a value from code adjusts it, whereas
  // Choose refuses an index that does not exist.
  dropdown.SetValue(7);
  EXPECT_EQ(dropdown.value(), 2);
  EXPECT_EQ(dropdown.captionText(), "High");
  dropdown.SetValue(-4);
  EXPECT_EQ(dropdown.value(), 0);
  EXPECT_FALSE(dropdown.Choose(5));  // the player cannot pick an option that is not there
  EXPECT_TRUE(dropdown.Choose(1));
  dropdown.SetOptions({"Only"});
  // The last 0 comes from the shorter option list: index 1 no longer exists, so the value drops to
  // 0 and listeners are told.
  EXPECT_THAT(seen, ElementsAre(2, 0, 1, 0));
}

// --- input fields ------------------------------------------------------------------------

TEST_F(Widgets, OnlyTheFocusedFieldTakesTypingAndTakingTheFocusEndsTheOthersEditing) {
  auto& chat = Object::Create("chat").AddComponent<InputField>();
  auto& nick = Object::Create("nick").AddComponent<InputField>();
  chat.onEndEdit.AddListener(listener, &Listener::Ended);
  // Type returns how many characters it accepted, which is 0 without the focus.
  EXPECT_EQ(chat.Type("ignored"), 0);

  chat.Select();
  EXPECT_TRUE(chat.isFocused());
  EXPECT_EQ(EventSystem::focusedInputField(), &chat);
  chat.Type("hi");
  // A world has one focused field, so selecting this one ends the other's editing and reports the
  // text it had at that moment.
  nick.Select();
  EXPECT_FALSE(chat.isFocused());
  EXPECT_TRUE(nick.isFocused());
  nick.Type("bob");
  EXPECT_EQ(chat.text(), "hi");
  EXPECT_EQ(nick.text(), "bob");
  EXPECT_THAT(listener.notes, ElementsAre("end:hi"));
}

TEST_F(Widgets, EditingEndsOnSubmitOnDeactivationAndWhenTheFieldIsHidden) {
  auto& field = Object::Create("chat").AddComponent<InputField>();
  field.onEndEdit.AddListener(listener, &Listener::Ended);
  field.onSubmit.AddListener(listener, &Listener::Submitted);

  field.Select();
  field.Type("one");
  // Submitting ends the editing too, so it produces two notes, the end before the submit.
  field.Submit();
  EXPECT_FALSE(field.isFocused());

  field.Select();
  // The text is kept between sessions, so each later end reports "one" again although nothing new
  // was typed.
  field.DeactivateInputField();

  field.Select();
  field.object().SetActive(false);
  EXPECT_FALSE(field.isFocused());

  field.object().SetActive(true);
  field.Select();
  // Losing interactability ends the editing just as hiding the field does; otherwise a disabled
  // field would go on taking typing.
  field.SetInteractable(false);
  EXPECT_FALSE(field.isFocused());

  field.Submit();  // not focused: nothing
  EXPECT_THAT(listener.notes,
              ElementsAre("end:one", "submit:one", "end:one", "end:one", "end:one"));
}

TEST_F(Widgets, AFieldThatCannotBeOperatedDoesNotTakeTheFocus) {
  auto& field = Object::Create("f").AddComponent<InputField>();
  field.SetInteractable(false);
  // The request is dropped without an exception, so callers that need the focus must check
  // isFocused afterwards.
  field.Select();
  EXPECT_FALSE(field.isFocused());
  field.SetInteractable(true);
  field.object().SetActive(false);
  field.Select();
  EXPECT_FALSE(field.isFocused());
}

TEST_F(Widgets, TheCharacterLimitCountsCharactersNotBytes) {
  auto& field = Object::Create("nick").AddComponent<InputField>();
  field.SetCharacterLimit(4);
  field.Select();
  EXPECT_EQ(field.Type("h\xC3\xA9llo"), 4);  // "héllo"
  // Four characters but five bytes, since the accented letter takes two. A limit counted in bytes
  // would have cut one letter too many.
  EXPECT_EQ(field.text(), "h\xC3\xA9ll");
  EXPECT_EQ(field.Type("x"), 0);
  field.Backspace();
  EXPECT_EQ(field.text(), "h\xC3\xA9l");
  // The two calls remove the last l and then the accented letter with both its bytes. Removing a
  // single byte would leave a broken character behind.
  field.Backspace();
  field.Backspace();
  EXPECT_EQ(field.text(), "h");

  // Five characters of four bytes each. Text set from code is cut to the limit as well, so four of
  // them, 16 bytes, remain.
  field.SetText("\xF0\x9F\x99\x82\xF0\x9F\x99\x82\xF0\x9F\x99\x82\xF0\x9F\x99\x82\xF0\x9F\x99\x82");
  EXPECT_EQ(field.text(), "\xF0\x9F\x99\x82\xF0\x9F\x99\x82\xF0\x9F\x99\x82\xF0\x9F\x99\x82");
  // Lowering the limit also shortens text that is already in the field.
  field.SetCharacterLimit(2);
  EXPECT_EQ(field.text(), "\xF0\x9F\x99\x82\xF0\x9F\x99\x82");
}

TEST_F(Widgets, TypedBytesThatAreNotTextAreReplacedOrDropped) {
  auto& field = Object::Create("chat").AddComponent<InputField>();
  field.Select();
  // The literal is split after \xFF because a hex escape takes in as many hex digits as follow,
  // and b is one of them.
  field.Type(std::string("a\xFF" "b\n\x01" "c", 6));
  // The invalid byte becomes the replacement character U+FFFD, written as three bytes, while the
  // newline and the control character are dropped.
  EXPECT_EQ(field.text(), "a\xEF\xBF\xBD" "bc");
  field.SetText(std::string("\xC0\xAF", 2));  // an overlong '/', not a slash
  // Two invalid bytes give two replacement characters, one for each.
  EXPECT_EQ(field.text(), "\xEF\xBF\xBD\xEF\xBF\xBD");
}

TEST_F(Widgets, TextChangesAreNotifiedWhateverMadeThem) {
  auto& field = Object::Create("f").AddComponent<InputField>();
  std::vector<std::string> seen;
  field.onValueChanged.AddListener([&](std::string t) { seen.push_back(t); });
  field.SetText("ab");
  field.SetText("ab");
  field.Select();
  field.Type("c");
  field.Backspace();
  field.SetTextWithoutNotify("zz");
  // Setting the same text twice is reported once, and the silent call leaves no entry. Typing and
  // deleting are reported with the full new text, not the difference.
  EXPECT_THAT(seen, ElementsAre("ab", "abc", "ab"));
}

// --- pointer events ----------------------------------------------------------------------

class PressRecorder : public Component, public PointerDownHandler {
 public:
  // The counter belongs to the test, which must keep it alive as long as presses can still arrive.
  explicit PressRecorder(int* count) : count_(count) {}
  void OnPointerDown(const PointerEventData&) override { ++*count_; }

 private:
  int* count_;
};

TEST_F(Widgets, APointerPressGoesToTheNearestObjectUpTheHierarchyThatHandlesIt) {
  int outer = 0, inner = 0;
  Object& panel = Object::Create("panel");
  panel.AddComponent<PressRecorder>(&outer);
  Object& widget = Object::Create("widget", &panel);
  Object& label = Object::Create("label", &widget);

  // Neither the label nor the widget handles presses yet, so the search climbs two levels to the
  // panel.
  EXPECT_TRUE(EventSystem::PointerDown(label));
  EXPECT_EQ(outer, 1);

  widget.AddComponent<PressRecorder>(&inner);
  widget.AddComponent<PressRecorder>(&inner);
  // The widget is now the nearest handler. The search stops there, so the panel's count stays at
  // 1.
  EventSystem::PointerDown(label);
  EXPECT_EQ(inner, 2);  // both handlers of the nearest object
  EXPECT_EQ(outer, 1);

  // Disabled components do not count as handlers, so the next press passes the widget by and
  // reaches the panel again.
  for (auto* h : widget.GetComponents<PressRecorder>()) h->SetEnabled(false);
  EventSystem::PointerDown(label);
  EXPECT_EQ(outer, 2);

  panel.SetActive(false);
  // An inactive ancestor makes the label inactive too, so the press is delivered to nobody and the
  // result says so.
  EXPECT_FALSE(EventSystem::PointerDown(label));
  EXPECT_EQ(outer, 2);
}

TEST_F(Widgets, APointerClickOperatesButtonsAndToggles) {
  auto& button = Object::Create("button").AddComponent<Button>();
  button.onClick.AddListener(listener, &Listener::Clicked);
  // A child without a click action of its own; clicking it has to operate the button above it.
  Object& caption = Object::Create("caption", &button.object());
  auto& toggle = Object::Create("toggle").AddComponent<Toggle>();
  EXPECT_TRUE(EventSystem::PointerClick(caption));
  EXPECT_TRUE(EventSystem::PointerClick(toggle.object()));
  EXPECT_THAT(listener.notes, ElementsAre("clicked"));
  EXPECT_TRUE(toggle.isOn());
  // Neither this object nor an ancestor can be clicked, which the result reports as false.
  EXPECT_FALSE(EventSystem::PointerClick(listener.object()));
}

// --- labels, cursor, screen --------------------------------------------------------------

TEST_F(Widgets, ARichTextLabelShowsItsTextWithoutTags) {
  auto& label = Object::Create("log").AddComponent<Text>("<color=#FF0000>bob: </color>hi");
  EXPECT_EQ(label.displayedText(), "bob: hi");
  label.richText = false;
  // With rich text off the markup is shown literally, tags included.
  EXPECT_EQ(label.displayedText(), label.text);
}

TEST_F(Widgets, CursorAndScreenAreKeptPerWorld) {
  EXPECT_TRUE(Cursor::visible());
  EXPECT_EQ(Cursor::lockState(), CursorLockMode::None);
  Cursor::SetVisible(false);
  Cursor::SetLockState(CursorLockMode::Locked);
  Screen::SetResolution(800, 600);
  // A size of zero is refused as a whole: the earlier width stays, and the error names the
  // rejected numbers.
  Screen::SetResolution(0, 600);
  EXPECT_EQ(Screen::width(), 800);
  EXPECT_TRUE(world.log().Contains(LogLevel::Error, "0 x 600"));

  World other;
  // From here to the end of the test the static calls address the new world, which shows the
  // defaults and none of the changes made above.
  World::Scope inOther(other);
  EXPECT_TRUE(Cursor::visible());
  EXPECT_EQ(Screen::width(), 1920);
  EXPECT_EQ(Screen::height(), 1080);
}

}  // namespace
}  // namespace scramble::testing
