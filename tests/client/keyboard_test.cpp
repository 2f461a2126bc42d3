// The player's keys reach the avatar through the window's input source: a scripted key press
// (as GLFW reports it) moves the local avatar in a round, and typing into a focused field keeps
// the avatar still.
#include "bots/BotPlayer.h"
#include "client/GameSession.h"
#include "client/KeyboardMouse.h"
#include "client/UiPainter.h"
#include "platform/movement.h"
#include "platform/prefs.h"
#include "platform/touch.h"

#include <GLFW/glfw3.h>
#include <gtest/gtest.h>

#include <algorithm>

#include <memory>

namespace scramble::client {
namespace {

// Plays a real round with an autopiloted player and one bot, then feeds GLFW key events to a
// KeyboardMouse and measures how far the avatar moves. SetUp registers the key source in the
// player's world, and IntoRound must run before a test reads positions, as it waits for the avatar
// and switches the bot off. The later plain tests skip the session and poll KeyboardMouse straight
// into an InputFrame.
class KeyboardInRound : public ::testing::Test {
 protected:
  void SetUp() override {
    SessionOptions options;
    options.autopilot = true;  // the bot takes the player into a round, then lets go
    options.bots = 1;
    options.seed = 3;
    std::string error;
    session = std::make_unique<GameSession>(options, error);
    ASSERT_EQ(error, "");
    World::Scope scope(session->player());
    // The fixture keeps its own pointer to the registered source, so tests can send it keys and
    // swap its typingFocused later.
    TouchControls::AddSource(keys);
    keys->typingFocused = [] { return UiPainter::TypingFocused(); };
  }

  // Null while the player's world has no walker, as before the round, so IntoRound tests for it.
  WalkerController* Walker() {
    World::Scope scope(session->player());
    return FindObjectOfType<WalkerController>();
  }
  // Dereferences Walker() directly, so call it only once the avatar exists.
  Vector3 AvatarPosition() {
    World::Scope scope(session->player());
    return Walker()->object().position();
  }
  void Frames(int n) {
    // Advance(0) still moves the game on, which the waits here rely on; the tests therefore count
    // calls, not seconds.
    for (int i = 0; i < n; ++i) session->Advance(0);
  }

  /// Runs until the player's avatar is in a round and can move (the countdown is over: its
  /// bot has moved it), then takes the bot's hands off the controls.
  void IntoRound() {
    int frames = 0;
    Vector3 start{};
    bool seen = false;
    // At most 9000 frames, so a round that never starts ends in the assertions below instead of a
    // hang.
    while (frames++ < 60 * 50 * 3) {
      session->Advance(0);
      if (session->scene() != "Game" || !Walker()) continue;
      // Keeps the first position seen as the reference; updating it each frame would measure
      // single steps, which could stay under 1.5.
      if (!seen) {
        start = AvatarPosition();
        seen = true;
      }
      if (Distance(AvatarPosition(), start) > 1.5f) break;
    }
    ASSERT_TRUE(seen) << "the player's avatar never appeared in a round";
    ASSERT_GT(Distance(AvatarPosition(), start), 1.5f) << "the round never let the avatar move";
    World::Scope scope(session->player());
    // The bot has to be off before any key is tested, or its steering would mix with the
    // keyboard's.
    for (auto* bot : FindObjectsOfType<bots::BotPlayer>()) bot->SetEnabled(false);
  }

  // Declared before session and so destroyed after it: the fixture still holds the source while
  // the session shuts down.
  std::shared_ptr<KeyboardMouse> keys = std::make_shared<KeyboardMouse>();
  std::unique_ptr<GameSession> session;
};

TEST_F(KeyboardInRound, HeldKeyRunsTheAvatarAndReleaseStopsIt) {
  IntoRound();
  Frames(50);  // the bot's last steering settles
  const Vector3 idle = AvatarPosition();
  Frames(40);
  const Vector3 stillIdle = AvatarPosition();
  EXPECT_LT(Distance(Vector3(idle.x, 0, idle.z), Vector3(stillIdle.x, 0, stillIdle.z)), 0.3f)
      << "the avatar drifts without input";

  keys->OnKey(GLFW_KEY_W, GLFW_PRESS);
  // The farthest it got: a run off the edge of the start ends in a respawn within the hold.
  float ran = 0;
  for (int i = 0; i < 40; ++i) {
    Frames(1);
    const Vector3 at = AvatarPosition();
    ran = std::max(ran, Distance(Vector3(at.x, 0, at.z), Vector3(stillIdle.x, 0, stillIdle.z)));
  }
  EXPECT_GT(ran, 2.0f) << "holding W did not run the avatar";

  keys->OnKey(GLFW_KEY_W, GLFW_RELEASE);
  Frames(40);
  const Vector3 stopped = AvatarPosition();
  Frames(30);
  const Vector3 stillStopped = AvatarPosition();
  EXPECT_LT(Distance(Vector3(stopped.x, 0, stopped.z), Vector3(stillStopped.x, 0, stillStopped.z)), 0.3f)
      << "the avatar kept running after W was let go";
}

TEST_F(KeyboardInRound, SpaceJumps) {
  IntoRound();
  Frames(50);
  const float ground = AvatarPosition().y;
  keys->OnKey(GLFW_KEY_SPACE, GLFW_PRESS);
  float highest = ground;
  for (int i = 0; i < 30; ++i) {
    Frames(1);
    // Keeps the peak, since the avatar may be on its way down again by the last frame.
    highest = std::max(highest, AvatarPosition().y);
  }
  keys->OnKey(GLFW_KEY_SPACE, GLFW_RELEASE);
  EXPECT_GT(highest - ground, 0.5f) << "space did not lift the avatar";
}

TEST_F(KeyboardInRound, KeysStayQuietWhileAFieldHasTheKeyboard) {
  IntoRound();
  Frames(50);
  // Replaces the predicate from SetUp before the key goes down, so the press is ignored from its
  // first frame.
  keys->typingFocused = [] { return true; };  // a chat field has the keyboard
  const Vector3 before = AvatarPosition();
  keys->OnKey(GLFW_KEY_W, GLFW_PRESS);
  Frames(40);
  const Vector3 after = AvatarPosition();
  EXPECT_LT(Distance(Vector3(before.x, 0, before.z), Vector3(after.x, 0, after.z)), 0.3f);
}

TEST(KeyFromGlfw, NamesTheGameKeys) {
  struct Case {
    int glfw;
    KeyCode key;
  };
  // Both Enter keys map to Return, and a key without a game meaning, here Caps Lock, gives None.
  for (const Case& c : {Case{GLFW_KEY_W, KeyCode::W}, Case{GLFW_KEY_T, KeyCode::T}, Case{GLFW_KEY_0, KeyCode::Alpha0},
                        Case{GLFW_KEY_ENTER, KeyCode::Return}, Case{GLFW_KEY_KP_ENTER, KeyCode::Return},
                        Case{GLFW_KEY_ESCAPE, KeyCode::Escape}, Case{GLFW_KEY_SPACE, KeyCode::Space},
                        Case{GLFW_KEY_LEFT, KeyCode::LeftArrow}, Case{GLFW_KEY_F12, KeyCode::F12},
                        Case{GLFW_KEY_CAPS_LOCK, KeyCode::None}}) {
    EXPECT_EQ(KeyFromGlfw(c.glfw), c.key) << c.glfw;
  }
}

TEST(KeyboardMouseAxes, ArrowsAndLettersSteerAndMouseLooksOnlyWhenAsked) {
  World world;
  // The mouse sensitivity is read from PlayerPrefs, which belong to the current world, so a world
  // must be in scope.
  World::Scope scope(world);
  KeyboardMouse keys;
  InputFrame frame;
  keys.OnKey(GLFW_KEY_LEFT, GLFW_PRESS);
  keys.OnKey(GLFW_KEY_UP, GLFW_PRESS);
  keys.OnMouseMove(100, 100);
  keys.OnMouseMove(150, 100);  // the cursor is free and no button is held: no look
  keys.Poll(frame);
  EXPECT_FLOAT_EQ(frame.axis("Horizontal"), -1);
  EXPECT_FLOAT_EQ(frame.axis("Vertical"), 1);
  EXPECT_FLOAT_EQ(frame.axis("Mouse X"), 0);

  // Clears the values of the last poll so the next expectations see new input alone.
  frame.Clear();
  keys.SetLookLocked(true);
  // Measured from the last cursor position, (150, 100). Screen y grows downwards, so 100 to 90 is
  // a positive Mouse Y. The 50 pixels moved while look was off must not be saved up, or Mouse X
  // would count 60.
  keys.OnMouseMove(160, 90);
  keys.Poll(frame);
  // 10 pixels right, 10 up, at the default sensitivity 2.
  EXPECT_FLOAT_EQ(frame.axis("Mouse X"), 10 * KeyboardMouse::kPixelsToLook * 2);
  EXPECT_FLOAT_EQ(frame.axis("Mouse Y"), 10 * KeyboardMouse::kPixelsToLook * 2);

  frame.Clear();
  // A changed preference takes effect on the same KeyboardMouse at the next poll: 10 pixels now
  // count times 5 instead of 2.
  PlayerPrefs::SetFloat("SensX", 5);
  keys.OnMouseMove(170, 90);
  keys.Poll(frame);
  EXPECT_FLOAT_EQ(frame.axis("Mouse X"), 10 * KeyboardMouse::kPixelsToLook * 5);
}

TEST(KeyboardMouseTaps, AKeyPressedAndReleasedBetweenFramesReadsAsATap) {
  World world;
  World::Scope scope(world);
  KeyboardMouse keys;
  keys.OnKey(GLFW_KEY_T, GLFW_PRESS);
  keys.OnKey(GLFW_KEY_T, GLFW_RELEASE);
  InputFrame frame;
  // The key is already up at this poll, so the press has to be remembered apart from the held
  // state. The poll uses it up, and the second one below reports no tap.
  keys.Poll(frame);
  EXPECT_TRUE(frame.tapped(KeyCode::T));
  EXPECT_FALSE(frame.held(KeyCode::T));
  frame.Clear();
  keys.Poll(frame);
  EXPECT_FALSE(frame.tapped(KeyCode::T));
}

}  // namespace
}  // namespace scramble::client
