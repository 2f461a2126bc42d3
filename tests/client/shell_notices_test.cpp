// The window's notices as a player meets them: the worlds of a local match (or one on a room
// server) stepped on simulated time, and the interface drawn as the window draws it (ImGui
// without a renderer); what the player reads is the painter's record of the texts it drew.
#include "HeadlessUi.h"
#include "client/GameSession.h"
#include "client/KeyboardMouse.h"
#include "client/ShellNotices.h"
#include "client/UiPainter.h"
#include "net/server/EnetTransport.h"
#include "net/server/RoomServer.h"
#include "platform/room.h"
#include "platform/touch.h"
#include "platform/ui.h"

#include <GLFW/glfw3.h>
#include <gtest/gtest.h>
#include <imgui.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <functional>
#include <set>
#include <thread>

namespace scramble::client {
namespace {

class Notices : public ::testing::Test {
 protected:
  Notices() { std::filesystem::remove(prefs); }
  ~Notices() override { std::filesystem::remove(prefs); }

  SessionOptions Options(std::uint64_t seed) const {
    SessionOptions options;
    options.bots = 0;
    options.name = "Person";
    options.seed = seed;
    options.prefsPath = prefs.string();
    return options;
  }

  /// Draws the player's interface once, adding every text drawn to `seen`.
  void Draw(GameSession& session) {
    World::Scope scope(session.player());
    FrameRecord record;
    ImGui::NewFrame();
    painter->Draw(1280, 720, PointerState{}, WorldView{}, record);
    ImGui::Render();
    for (const DrawnText& t : record.texts) seen.insert(t.text);
  }
  /// Steps the session 60 frames a second until `done` or `seconds` of its clock, drawing a
  /// frame in six; `each` runs before every frame in the player's world.
  bool Run(GameSession& session, double seconds, const std::function<bool()>& done,
           const std::function<void(int)>& each = {}) {
    for (int frame = 0; frame < static_cast<int>(seconds * 60); ++frame) {
      if (each) {
        World::Scope scope(session.player());
        each(frame);
      }
      if (pace.count() > 0) std::this_thread::sleep_for(pace);
      session.Advance(1.0 / 60);
      if (frame % 6 == 0) Draw(session);
      World::Scope scope(session.player());
      if (done()) return true;
    }
    return false;
  }
  /// Into a match from the lobby, as the player does: FIND MATCH once the lobby is ready.
  bool FindMatch(GameSession& session) {
    return Run(session, 30, [] {
      if (!Room::IsConnectedAndReady() || SceneManager::GetActiveScene().name != "MainScene") return false;
      Object* o = Object::Find("FindMatchButton");
      Button* find = o ? o->GetComponent<Button>() : nullptr;
      return find && find->Click();
    });
  }
  bool Saw(const std::string& part) const {
    for (const std::string& t : seen) {
      if (t.find(part) != std::string::npos) return true;
    }
    return false;
  }
  static bool InScene(const char* name) { return SceneManager::GetActiveScene().name == name; }

  const std::filesystem::path prefs = std::filesystem::temp_directory_path() / ("scramble-notices-" + std::to_string(::getpid()) + ".sqlite");
  HeadlessUi ui;
  std::unique_ptr<UiPainter>& painter = ui.painter;
  std::set<std::string> seen;
  std::string error_;
  /// Wall-clock time given to every frame (a session on a room server runs on the wall clock).
  std::chrono::milliseconds pace{0};
};

TEST_F(Notices, AnIdlePlayerIsToldWhyTheLobbyIsBackAndTheControlsHintComesOnTheFirstRoundOnly) {
  {
    GameSession session(Options(1), error_);
    ASSERT_EQ(error_, "");
    ASSERT_TRUE(FindMatch(session));
    ASSERT_TRUE(Run(session, 60, [] { return InScene("Game"); })) << "no round began";
    // Nothing touched: the idle rule sends the player back to the lobby.
    ASSERT_TRUE(Run(session, 90, [] { return InScene("MainScene"); })) << "the idle player was never sent back";
    Run(session, 1, [] { return false; });
    EXPECT_TRUE(Saw("You were idle for too long and left the match"));
    EXPECT_TRUE(Saw(ShellNotices::kControlsHint)) << "no controls hint on the first round";
    EXPECT_FALSE(Saw("Nobody qualified")) << "an idle player's leaving is not a round nobody finished";
  }
  seen.clear();
  GameSession again(Options(2), error_);
  ASSERT_TRUE(FindMatch(again));
  ASSERT_TRUE(Run(again, 60, [] { return InScene("Game"); }));
  Run(again, 15, [] { return false; });
  EXPECT_FALSE(Saw(ShellNotices::kControlsHint)) << "the hint came again on this device";
  EXPECT_FALSE(Saw("You were idle")) << "a notice before anything happened";
}

TEST_F(Notices, ARoundNobodyFinishedEndsTheMatchWithANotice) {
  GameSession session(Options(3), error_);
  ASSERT_EQ(error_, "");
  auto keys = std::make_shared<KeyboardMouse>();
  {
    World::Scope scope(session.player());
    TouchControls::AddSource(keys);
  }
  ASSERT_TRUE(FindMatch(session));
  ASSERT_TRUE(Run(session, 60, [] { return InScene("Game"); }));
  // The player hops on the spot now and then: never idle, never at the finish.
  bool sawResults = false;
  const bool back = Run(session, 400, [&] {
    sawResults |= InScene("Eliminated");
    return InScene("MainScene");
  }, [&](int frame) {
    if (frame % 120 == 0) keys->OnKey(GLFW_KEY_SPACE, GLFW_PRESS);
    if (frame % 120 == 10) keys->OnKey(GLFW_KEY_SPACE, GLFW_RELEASE);
  });
  {
    World::Scope scope(session.player());
    TouchControls::RemoveSource(keys.get());
  }
  ASSERT_TRUE(back) << "the round never ended";
  Run(session, 1, [] { return false; });
  EXPECT_TRUE(sawResults);
  EXPECT_TRUE(Saw("Nobody qualified in that round: the match is over"));
  EXPECT_FALSE(Saw("You were idle"));
}

TEST_F(Notices, ARoomTheServerRefusesToMakeIsNamedWithItsReason) {
  std::atomic<bool> stop{false};
  net::ServerSettings settings;
  settings.maxRooms = 0;
  net::EnetServerHost host(0, [settings](net::ServerLink& link) { return std::make_unique<net::RoomServer>(settings, link); });
  ASSERT_TRUE(host.ok()) << host.error();
  std::thread serving([&] { host.Run(stop); });
  {
    pace = std::chrono::milliseconds(3);
    SessionOptions options = Options(5);
    options.server = "127.0.0.1:" + std::to_string(host.port());
    GameSession session(options, error_);
    ASSERT_EQ(error_, "");
    EXPECT_TRUE(FindMatch(session));
    Run(session, 10, [&] { return Saw("The room could not be made"); });
    {
      World::Scope scope(session.player());
      EXPECT_FALSE(Room::InRoom());
    }
  }
  stop = true;
  serving.join();
  EXPECT_TRUE(Saw("The room could not be made")) << "no notice for the refused room";
}

}  // namespace
}  // namespace scramble::client
