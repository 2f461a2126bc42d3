// Touch controls: keys and their edges, axes, sources per world and on-screen buttons.

#include "EngineFixture.h"

#include "platform/touch.h"

#include <gmock/gmock.h>

#include <cmath>

namespace scramble::testing {
namespace {

using Touch = EngineTest;

struct KeyState {
  bool held, down, up;
  friend bool operator==(const KeyState&, const KeyState&) = default;
  friend std::ostream& operator<<(std::ostream& os, const KeyState& s) {
    return os << "{held " << s.held << ", down " << s.down << ", up " << s.up << "}";
  }
};

KeyState Read(Key key) {
  return {TouchControls::GetKey(key), TouchControls::GetKeyDown(key), TouchControls::GetKeyUp(key)};
}

TEST_F(Touch, KeysReportHeldWentDownAndWentUpPerFrame) {
  ScriptedInput& input = TouchControls::Scripted();
  struct FrameCase {
    std::function<void()> act;
    KeyState expected;
  };
  const FrameCase frames[] = {
      {[&] { input.Hold(Key::Space); }, {true, true, false}},
      {[] {}, {true, false, false}},
      {[&] { input.Release(Key::Space); }, {false, false, true}},
      {[] {}, {false, false, false}},
      {[&] { input.Tap(Key::Space); }, {true, true, false}},  // pressed and released between frames
      {[] {}, {false, false, true}},
      {[&] {
         input.Hold(Key::Space);
         input.Tap(Key::Space);
       },
       {true, true, false}},
      {[&] { input.Tap(Key::Space); }, {true, false, false}},  // a bounce of a held key is no new press
  };
  int i = 0;
  for (const FrameCase& f : frames) {
    f.act();
    world.Step(0.02f);
    EXPECT_EQ(Read(Key::Space), f.expected) << "frame " << i;
    ++i;
  }
  EXPECT_EQ(Read(Key::Return), (KeyState{false, false, false}));
}

/// Reads the jump key in the fixed step and in Update of the same frame.
class KeyReader : public Component {
 public:
  std::vector<std::string> seen;
  void FixedUpdate() override { seen.push_back(std::string("fixed ") + (TouchControls::GetKeyDown(Key::T) ? "down" : "-")); }
  void Update() override { seen.push_back(std::string("update ") + (TouchControls::GetKeyDown(Key::T) ? "down" : "-")); }
};

TEST_F(Touch, EveryPhaseOfAFrameSeesTheSameSample) {
  KeyReader& reader = Object::Create("reader").AddComponent<KeyReader>();
  TouchControls::Scripted().Tap(Key::T);
  world.Step(0.04f);  // two fixed steps
  world.Step(0.02f);
  EXPECT_THAT(reader.seen, ::testing::ElementsAre("fixed down", "fixed down", "update down", "fixed -", "update -"));
}

TEST_F(Touch, AxesReadRawAtOnceAndEasedOverTime) {
  ScriptedInput& input = TouchControls::Scripted();
  input.SetAxis("Horizontal", 1);
  world.Step(0.1f);
  EXPECT_EQ(TouchControls::GetAxisRaw("Horizontal"), 1);
  EXPECT_NEAR(TouchControls::GetAxis("Horizontal"), 0.3f, 1e-5f);
  Run(5, 0.1f);
  EXPECT_EQ(TouchControls::GetAxis("Horizontal"), 1);

  input.SetAxis("Horizontal", -1);  // reversing goes through 0 at once
  world.Step(0.1f);
  EXPECT_NEAR(TouchControls::GetAxis("Horizontal"), -0.3f, 1e-5f);
  input.SetAxis("Horizontal", 0);
  world.Step(0.05f);
  EXPECT_NEAR(TouchControls::GetAxis("Horizontal"), -0.15f, 1e-5f);

  EXPECT_EQ(TouchControls::GetAxis("Vertical"), 0);
  EXPECT_EQ(TouchControls::GetAxisRaw("No such axis"), 0);
}

TEST_F(Touch, SourcesAddUpAndCanBeUnplugged) {
  auto pad = std::make_shared<ScriptedInput>();
  TouchControls::AddSource(pad);
  ScriptedInput& script = TouchControls::Scripted();
  script.SetAxis("Vertical", 0.5f);
  pad->SetAxis("Vertical", -0.8f);
  pad->Hold(Key::Return);
  world.Step(0.02f);
  EXPECT_EQ(TouchControls::GetAxisRaw("Vertical"), -0.8f) << "the strongest source wins";
  EXPECT_TRUE(TouchControls::GetKey(Key::Return));

  TouchControls::RemoveSource(pad.get());
  world.Step(0.02f);
  EXPECT_EQ(TouchControls::GetAxisRaw("Vertical"), 0.5f);
  EXPECT_TRUE(TouchControls::GetKeyUp(Key::Return));
}

TEST_F(Touch, EachWorldHasItsOwnInput) {
  World other;
  TouchControls::Scripted().Hold(Key::Space);
  world.Step(0.02f);
  {
    World::Scope in(other);
    other.Step(0.02f);
    EXPECT_FALSE(TouchControls::GetKey(Key::Space));
  }
  EXPECT_TRUE(TouchControls::GetKey(Key::Space));
}

TEST_F(Touch, AnOnScreenButtonStandsForItsKey) {
  Object& ui = Object::Create("chat button");
  TouchButton& button = ui.AddComponent<TouchButton>();
  button.key = Key::Return;

  button.Press();
  world.Step(0.02f);
  EXPECT_EQ(Read(Key::Return), (KeyState{true, true, false}));
  button.Release();
  world.Step(0.02f);
  EXPECT_EQ(Read(Key::Return), (KeyState{false, false, true}));

  button.Press();  // a quick tap between two frames
  button.Release();
  world.Step(0.02f);
  EXPECT_EQ(Read(Key::Return), (KeyState{true, true, false}));
  world.Step(0.02f);
  EXPECT_EQ(Read(Key::Return), (KeyState{false, false, true}));

  button.Press();
  world.Step(0.02f);
  ui.SetActive(false);  // hidden while held: lets go
  world.Step(0.02f);
  EXPECT_EQ(Read(Key::Return), (KeyState{false, false, true}));
  EXPECT_FALSE(button.isPressed());
  ui.SetActive(true);
  world.Step(0.02f);
  EXPECT_FALSE(TouchControls::GetKey(Key::Return));
}

TEST_F(Touch, KeyNamesRoundTripAndUnknownNamesAreNone) {
  for (int k = 0; k < kKeyCount; ++k) {
    Key key = static_cast<Key>(k);
    EXPECT_EQ(KeyFromName(KeyName(key)), key) << k;
  }
  EXPECT_EQ(KeyName(Key::Return), "Return");
  EXPECT_EQ(KeyFromName("Alpha7"), Key::Alpha7);
  EXPECT_EQ(KeyFromName("Enter"), Key::None);
  EXPECT_EQ(KeyName(static_cast<Key>(200)), "None");
  EXPECT_FALSE(TouchControls::GetKey(static_cast<Key>(200)));
}

}  // namespace
}  // namespace scramble::testing
