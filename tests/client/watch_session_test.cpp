// Watching a simulated match: the watcher's keys choose the peer, the clock and the camera, and
// reach nothing in the peers' worlds.
#include "client/WatchSession.h"
#include "platform/rendering.h"
#include "sim/GameSim.h"

#include <GLFW/glfw3.h>
#include <gtest/gtest.h>

namespace scramble::client {
namespace {

// Feeds key events and time steps to a watch session of three players and checks what the session
// reports back. Keys go in through OnKey and time through Advance, so a test moves the clock only
// by its own calls. Each test builds its own session from the same options, seed included, and
// shares no state with the others. Within a test the order counts, because each key acts on what
// the earlier ones left.
WatchOptions ThreePlayers() {
  WatchOptions options;
  options.match.players = 3;
  options.match.seed = 5;
  options.match.threads = 1;
  return options;
}

// Sends the release too, so the key does not stay held during later Advance calls.
void Press(WatchSession& w, int key, bool shift = false) {
  w.OnKey(key, GLFW_PRESS, shift);
  w.OnKey(key, GLFW_RELEASE, shift);
}

TEST(WatchSession, KeysChooseThePeerWrappingAroundAndIgnoringPeersThatAreNotThere) {
  WatchSession w(ThreePlayers());
  struct Case {
    int key;
    bool shift;
    int peer;
  };
  // One session runs through all the rows, so each starts from the peer before it: Tab goes 0, 1,
  // 2, 0, then Shift+Tab steps back to 2. Keys 5 and 0 name no peer here and leave 2 in view.
  const Case cases[] = {{GLFW_KEY_TAB, false, 1},           {GLFW_KEY_TAB, false, 2},         {GLFW_KEY_TAB, false, 0},
                        {GLFW_KEY_TAB, true, 2},            {GLFW_KEY_1, false, 0},           {GLFW_KEY_3, false, 2},
                        {GLFW_KEY_5, false, 2},             {GLFW_KEY_0, false, 2},           {GLFW_KEY_RIGHT_BRACKET, false, 0},
                        {GLFW_KEY_LEFT_BRACKET, false, 2}};
  for (const Case& c : cases) {
    Press(w, c.key, c.shift);
    EXPECT_EQ(w.viewed(), c.peer) << "key " << c.key << (c.shift ? " with shift" : "");
    EXPECT_EQ(&w.shown(), &w.run().sim().peer(c.peer));
  }
  // The name counts from one, so index 2 reads as peer 3.
  EXPECT_EQ(w.viewName(), "CleoBot (peer 3)");
}

TEST(WatchSession, PauseHoldsTheMatchClockAndTheSpeedStaysWithinItsBounds) {
  WatchSession w(ThreePlayers());
  auto play = [&](double seconds) {
    const double before = w.time();
    for (int i = 0; i < static_cast<int>(seconds * 10); ++i) w.Advance(0.1);
    return w.time() - before;
  };
  EXPECT_NEAR(play(1), 1, 0.03);
  Press(w, GLFW_KEY_SPACE);
  EXPECT_TRUE(w.paused());
  EXPECT_EQ(play(1), 0);
  Press(w, GLFW_KEY_SPACE);
  Press(w, GLFW_KEY_EQUAL);
  EXPECT_NEAR(play(1), 2, 0.03);
  for (int i = 0; i < 10; ++i) Press(w, GLFW_KEY_EQUAL);
  EXPECT_EQ(w.speed(), WatchSession::kMaxSpeed);
  for (int i = 0; i < 20; ++i) Press(w, GLFW_KEY_MINUS);
  EXPECT_EQ(w.speed(), WatchSession::kMinSpeed);
}

TEST(WatchSession, TheFreeCameraFliesWhereItLooksAndLeavesThePeersCameraAlone) {
  WatchSession w(ThreePlayers());
  for (int i = 0; i < 100; ++i) w.Advance(0.1);  // into the lobby, where the peer's camera is
  auto peerCamera = [&] {
    return w.run().sim().In(0, [] {
      const auto cameras = Camera::allCameras();
      return cameras.empty() ? Vector3(0, 0, 0) : cameras.back()->object().position();
    });
  };
  const Vector3 cameraBefore = peerCamera();
  Press(w, GLFW_KEY_F);
  ASSERT_TRUE(w.freeCamera());
  EXPECT_EQ(w.viewName(), "free camera");
  const ViewPoint start = *w.viewPoint();
  // With the match held, its own play cannot move the peer's camera between the two readings.
  Press(w, GLFW_KEY_SPACE);  // paused: the free camera still flies
  w.OnKey(GLFW_KEY_W, GLFW_PRESS, false);
  // Ten steps of 0.1 make one second, so the distance flown equals the speed.
  for (int i = 0; i < 10; ++i) w.Advance(0.1);
  w.OnKey(GLFW_KEY_W, GLFW_RELEASE, false);
  const ViewPoint flown = *w.viewPoint();
  const Vector3 ahead = start.rotation * vec3::forward;
  EXPECT_NEAR(glm::length(flown.position - start.position), FreeCamera::kMetresPerSecond, 0.01f);
  EXPECT_GT(glm::dot(glm::normalize(flown.position - start.position), ahead), 0.99f);
  EXPECT_EQ(peerCamera(), cameraBefore) << "the free camera moved the peer's own camera";
  Press(w, GLFW_KEY_F);
  EXPECT_FALSE(w.viewPoint());
}

}  // namespace
}  // namespace scramble::client
