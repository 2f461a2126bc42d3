// Touch controls: keys and their edges, axes, sources per world and on-screen buttons.

#include "EngineFixture.h"

#include "platform/touch.h"

#include <gmock/gmock.h>

#include <cmath>

namespace scramble::testing {
namespace {

using Touch = EngineTest;

// Drives the input layer frame by frame: a test changes a source or an on-screen button,
// World::Step takes a sample, and the static queries are compared with what that frame should
// report. This struct gathers the three answers for one key, so a single comparison covers the
// held state and both edges, and its stream operator makes a mismatch readable. A change becomes
// visible at the next step, so the order of change, step and check matters throughout. The queries
// address the current world, which a scope can switch.
struct KeyState {
  bool held, down, up;
  friend bool operator==(const KeyState&, const KeyState&) = default;
  friend std::ostream& operator<<(std::ostream& os, const KeyState& s) {
    return os << "{held " << s.held << ", down " << s.down << ", up " << s.up << "}";
  }
};

KeyState Read(KeyCode key) {
  return {TouchControls::GetKey(key), TouchControls::GetKeyDown(key), TouchControls::GetKeyUp(key)};
}

TEST_F(Touch, KeysReportHeldWentDownAndWentUpPerFrame) {
  ScriptedInput& input = TouchControls::Scripted();
  struct FrameCase {
    std::function<void()> act;
    KeyState expected;
  };
  // Each row starts from the state the previous one left, so rows cannot be reordered or dropped
  // on their own. A tap counts as held for one full frame and goes up in the next; otherwise a
  // press shorter than a frame would be lost.
  const FrameCase frames[] = {
      {[&] { input.Hold(KeyCode::Space); }, {true, true, false}},
      {[] {}, {true, false, false}},
      {[&] { input.Release(KeyCode::Space); }, {false, false, true}},
      {[] {}, {false, false, false}},
      {[&] { input.Tap(KeyCode::Space); }, {true, true, false}},  // pressed and released between frames
      {[] {}, {false, false, true}},
      {[&] {
         input.Hold(KeyCode::Space);
         input.Tap(KeyCode::Space);
       },
       {true, true, false}},
      {[&] { input.Tap(KeyCode::Space); }, {true, false, false}},  // a bounce of a held key is no new press
  };
  int i = 0;
  for (const FrameCase& f : frames) {
    f.act();
    // Keys are sampled here, so the change made by act shows up in this frame's answers and not
    // before.
    world.Step(0.02f);
    EXPECT_EQ(Read(KeyCode::Space), f.expected) << "frame " << i;
    ++i;
  }
  EXPECT_EQ(Read(KeyCode::Return), (KeyState{false, false, false}));
}

/// Reads the jump key in the fixed step and in Update of the same frame.
class KeyReader : public Component {
 public:
  std::vector<std::string> seen;
  void FixedUpdate() override { seen.push_back(std::string("fixed ") + (TouchControls::GetKeyDown(KeyCode::T) ? "down" : "-")); }
  void Update() override { seen.push_back(std::string("update ") + (TouchControls::GetKeyDown(KeyCode::T) ? "down" : "-")); }
};

TEST_F(Touch, EveryPhaseOfAFrameSeesTheSameSample) {
  KeyReader& reader = Object::Create("reader").AddComponent<KeyReader>();
  TouchControls::Scripted().Tap(KeyCode::T);
  world.Step(0.04f);  // two fixed steps
  world.Step(0.02f);
  // The press is seen by both fixed steps of the first frame, so code that reacts to it in
  // FixedUpdate may act twice for one tap. The second frame has one fixed step and no edge.
  EXPECT_THAT(reader.seen, ::testing::ElementsAre("fixed down", "fixed down", "update down", "fixed -", "update -"));
}

TEST_F(Touch, AxesReadRawAtOnceAndEasedOverTime) {
  ScriptedInput& input = TouchControls::Scripted();
  input.SetAxis("Horizontal", 1);
  world.Step(0.1f);
  EXPECT_EQ(TouchControls::GetAxisRaw("Horizontal"), 1);
  // The eased value moves by 3 per second, so 0.1 s gives 0.3, while the raw value jumps to 1 at
  // once.
  EXPECT_NEAR(TouchControls::GetAxis("Horizontal"), 0.3f, 1e-5f);
  Run(5, 0.1f);
  // Five more frames would add 1.5, but the value stops exactly at its target of 1.
  EXPECT_EQ(TouchControls::GetAxis("Horizontal"), 1);

  input.SetAxis("Horizontal", -1);  // reversing goes through 0 at once
  world.Step(0.1f);
  // Starting again from 0, the value covers 0.3 in 0.1 s. Easing down from 1 would still have left
  // it at 0.7.
  EXPECT_NEAR(TouchControls::GetAxis("Horizontal"), -0.3f, 1e-5f);
  input.SetAxis("Horizontal", 0);
  world.Step(0.05f);
  // Letting go eases back at the same rate: 0.05 s takes 0.15 off the distance to 0.
  EXPECT_NEAR(TouchControls::GetAxis("Horizontal"), -0.15f, 1e-5f);

  EXPECT_EQ(TouchControls::GetAxis("Vertical"), 0);
  // An unknown axis name reads as 0, just like an axis at rest, so a misspelt name does not show
  // in the value.
  EXPECT_EQ(TouchControls::GetAxisRaw("No such axis"), 0);
}

TEST_F(Touch, SourcesAddUpAndCanBeUnplugged) {
  auto pad = std::make_shared<ScriptedInput>();
  TouchControls::AddSource(pad);
  ScriptedInput& script = TouchControls::Scripted();
  script.SetAxis("Vertical", 0.5f);
  pad->SetAxis("Vertical", -0.8f);
  pad->Hold(KeyCode::Return);
  world.Step(0.02f);
  // The value furthest from 0 is used with its sign. A sum of the two sources would have given
  // -0.3.
  EXPECT_EQ(TouchControls::GetAxisRaw("Vertical"), -0.8f) << "the strongest source wins";
  EXPECT_TRUE(TouchControls::GetKey(KeyCode::Return));

  // Removal goes by address. The pad still holds Return at this point, so taking it away has to
  // count as a release; otherwise the key would stay down with nothing left to let it go.
  TouchControls::RemoveSource(pad.get());
  world.Step(0.02f);
  EXPECT_EQ(TouchControls::GetAxisRaw("Vertical"), 0.5f);
  EXPECT_TRUE(TouchControls::GetKeyUp(KeyCode::Return));
}

TEST_F(Touch, EachWorldHasItsOwnInput) {
  World other;
  TouchControls::Scripted().Hold(KeyCode::Space);
  world.Step(0.02f);
  {
    // Until the end of this block the static input calls address the other world. Afterwards they
    // go back to the fixture's world, whose key is still held.
    World::Scope in(other);
    other.Step(0.02f);
    EXPECT_FALSE(TouchControls::GetKey(KeyCode::Space));
  }
  EXPECT_TRUE(TouchControls::GetKey(KeyCode::Space));
}

TEST_F(Touch, AnOnScreenButtonStandsForItsKey) {
  Object& ui = Object::Create("chat button");
  TouchButton& button = ui.AddComponent<TouchButton>();
  button.key = KeyCode::Return;

  button.Press();
  world.Step(0.02f);
  EXPECT_EQ(Read(KeyCode::Return), (KeyState{true, true, false}));
  button.Release();
  world.Step(0.02f);
  EXPECT_EQ(Read(KeyCode::Return), (KeyState{false, false, true}));

  // Both calls come before a sample is taken. The press is still reported for one frame and the
  // release in the next, as with a scripted tap.
  button.Press();  // a quick tap between two frames
  button.Release();
  world.Step(0.02f);
  EXPECT_EQ(Read(KeyCode::Return), (KeyState{true, true, false}));
  world.Step(0.02f);
  EXPECT_EQ(Read(KeyCode::Return), (KeyState{false, false, true}));

  button.Press();
  world.Step(0.02f);
  ui.SetActive(false);  // hidden while held: lets go
  world.Step(0.02f);
  EXPECT_EQ(Read(KeyCode::Return), (KeyState{false, false, true}));
  // The button forgets the press when hidden, so showing it again does not bring the key back
  // down.
  EXPECT_FALSE(button.isPressed());
  ui.SetActive(true);
  world.Step(0.02f);
  EXPECT_FALSE(TouchControls::GetKey(KeyCode::Return));
}

TEST_F(Touch, KeysOutsideTheKnownRangeAreIgnored) {
  // One value that stands for no key, the first value past the limit, and one far beyond it. Both
  // the setters and the queries have to reject them.
  const KeyCode bogus[] = {KeyCode::None, static_cast<KeyCode>(kMaxKeyCodes), static_cast<KeyCode>(60000)};
  for (KeyCode key : bogus) {
    TouchControls::Scripted().Hold(key);
    TouchControls::Scripted().Tap(key);
  }
  world.Step(0.02f);
  for (KeyCode key : bogus) EXPECT_EQ(Read(key), (KeyState{false, false, false})) << static_cast<int>(key);
}

}  // namespace
}  // namespace scramble::testing
