// The worlds behind the window: in local play the bots wait for the person and then join the
// person's room; the person's settings live in their preference file.
#include "client/GameSession.h"
#include "backend/BackendServer.h"
#include "net/server/EnetTransport.h"
#include "net/server/RoomServer.h"
#include "platform/app.h"
#include "platform/prefs.h"
#include "platform/room.h"
#include "platform/ui.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <mutex>
#include <chrono>
#include <filesystem>
#include <thread>

namespace scramble::client {
namespace {

// Searches whichever world is in scope, so callers open a World::Scope on the player's world
// first. An unknown name gives null, which callers check before they click.
Button* FindButton(std::string_view name) {
  Object* o = Object::Find(name);
  return o ? o->GetComponent<Button>() : nullptr;
}

// Runs in two phases: ten seconds of game time in which the person clicks nothing, then one click
// and up to twenty seconds for the match to fill and start.
TEST(GameSession, BotsWaitForThePlayerAndThenJoinTheirRoom) {
  SessionOptions options;
  options.bots = 5;
  options.name = "Person";
  std::string error;
  GameSession session(options, error);
  ASSERT_EQ(error, "");

  // Turns seconds into fixed steps of 1/60 s, so run(10) advances the session 600 times. A
  // leftover part of a frame is cut off by the cast.
  auto run = [&](double seconds) {
    for (int i = 0; i < static_cast<int>(seconds * 60); ++i) session.Advance(1.0 / 60);
  };
  run(10);  // the person looks at the lobby for a while: nobody starts a match
  // Starts at 1 because peers from 1 on are the bots here. Room answers for the world in scope, so
  // each bot's world is opened in turn.
  for (int i = 1; i < session.peerCount(); ++i) {
    World::Scope scope(session.peer(i));
    EXPECT_FALSE(Room::InRoom()) << "bot " << i << " went looking for a match on its own";
  }
  {
    World::Scope scope(session.player());
    Button* find = FindButton("FindMatchButton");
    ASSERT_NE(find, nullptr);
    ASSERT_TRUE(find->Click());
  }
  // Keeps the highest count seen in the room, read after every frame, since the loop ends as soon
  // as the scene turns to "Game". The limit of 1200 frames stops a match that never starts from
  // hanging the test.
  int most = 0;
  for (int i = 0; i < 60 * 20 && session.scene() != "Game"; ++i) {
    session.Advance(1.0 / 60);
    World::Scope scope(session.player());
    if (Room::InRoom()) most = std::max(most, Room::PlayerCount());
  }
  // Five bots and the person make six.
  EXPECT_EQ(most, 6) << "not every bot joined the person's room";
  EXPECT_EQ(session.scene(), "Game");
}

TEST(GameSession, ThePlayersPreferencesLiveInTheirFile) {
  const auto path = std::filesystem::temp_directory_path() / "scramble-client-prefs-test.sqlite";
  // The path is the same on every run, so a file left by an earlier run could otherwise supply the
  // expected nickname by itself.
  std::filesystem::remove(path);
  {
    SessionOptions options;
    options.bots = 0;
    options.name = "Stored";
    options.prefsPath = path.string();
    std::string error;
    GameSession session(options, error);
    ASSERT_EQ(error, "");
  }
  // The first session has ended with its block before this one opens the same file. No name is
  // given here, so "Stored" has to come from the file.
  SessionOptions again;
  again.bots = 0;
  again.prefsPath = path.string();
  std::string error;
  GameSession session(again, error);
  World::Scope scope(session.player());
  EXPECT_EQ(PlayerPrefs::GetString("Nickname"), "Stored");
  std::filesystem::remove(path);
}

// The constructor reports a bad address through the error argument instead of throwing, and the
// message must name both the option and the value given.
TEST(GameSession, ABadServerAddressIsAClearError) {
  SessionOptions options;
  options.server = "no-port-here";
  std::string error;
  GameSession session(options, error);
  EXPECT_NE(error.find("--server no-port-here"), std::string::npos) << error;
}

// Every install drew the same numbers (seed 1): the same account identifier, so a second
// device's account took over the first one's, and the same room names, so a second player's
// room could never be made.
TEST(GameSession, TwoInstallsWithoutASeedHaveTheirOwnAccountUserIdAndRoomName) {
  // Atomic because the serving thread reads it while the test thread sets it.
  std::atomic<bool> stop{false};
  // Port 0 lets the system pick a free port, and host.port() then tells the installs where to
  // connect.
  net::EnetServerHost host(0, [](net::ServerLink& link) { return std::make_unique<net::RoomServer>(net::ServerSettings{}, link); });
  ASSERT_TRUE(host.ok()) << host.error();
  std::thread serving([&] { host.Run(stop); });

  struct Install {
    std::string guid, userId, room;
  };
  // Plays one install from start to room: no seed and no preference path are given, so nothing is
  // handed from one call to the next. It checks with EXPECT only, and an install that gets no room
  // within 1800 frames returns an empty name.
  auto install = [&]() {
    SessionOptions options;
    options.bots = 0;
    options.name = "Person";
    options.server = "127.0.0.1:" + std::to_string(host.port());
    std::string error;
    GameSession session(options, error);
    EXPECT_EQ(error, "");
    Install seen;
    bool clicked = false;
    for (int i = 0; i < 60 * 30 && seen.room.empty(); ++i) {
      session.Advance(1.0 / 60);
      World::Scope scope(session.player());
      if (!clicked && Room::IsConnectedAndReady() && session.scene() == "MainScene") {
        Button* find = FindButton("FindMatchButton");
        // Stays false when the button is not there yet or does not take the click, so the next
        // frame tries again.
        clicked = find && find->Click();
      }
      if (Room::InRoom()) seen.room = Room::RoomName();
    }
    World::Scope scope(session.player());
    seen.guid = PlayerPrefs::GetString("r_PlayerGUIDKey");
    seen.userId = PlayerPrefs::GetString("UserId");
    // Leave, so the next install finds no open room to join and makes its own.
    Room::LeaveRoom();
    // Half a second of game time lets the leave request go out before the session is destroyed on
    // return.
    for (int i = 0; i < 30; ++i) session.Advance(1.0 / 60);
    return seen;
  };
  const Install first = install();
  const Install second = install();
  // Must come before join, which waits for Run to see the flag. No ASSERT stands between the
  // thread's start and the join: its early return would destroy a joinable thread, and that
  // terminates the program.
  stop = true;
  serving.join();

  ASSERT_FALSE(first.room.empty()) << "the first install made no room";
  ASSERT_FALSE(second.room.empty()) << "the second install made no room";
  EXPECT_NE(first.room, second.room);
  EXPECT_NE(first.userId, second.userId);
  // A GUID written with hyphens has 36 characters: 32 hex digits and 4 hyphens.
  EXPECT_EQ(first.guid.size(), 36u);
  EXPECT_EQ(second.guid.size(), 36u);
  EXPECT_NE(first.guid, second.guid);
}

TEST(GameSession, AGivenSeedGivesTheSameRoomNameAndAccountIdentifier) {
  auto roomOf = [](std::uint64_t seed) {
    SessionOptions options;
    options.bots = 0;
    options.name = "Person";
    options.seed = seed;
    std::string error;
    GameSession session(options, error);
    std::pair<std::string, std::string> seen;
    bool clicked = false;
    for (int i = 0; i < 60 * 30 && seen.first.empty(); ++i) {
      session.Advance(1.0 / 60);
      World::Scope scope(session.player());
      if (!clicked && Room::IsConnectedAndReady() && session.scene() == "MainScene") {
        Button* find = FindButton("FindMatchButton");
        clicked = find && find->Click();
      }
      if (Room::InRoom()) seen.first = Room::RoomName();
    }
    World::Scope scope(session.player());
    seen.second = PlayerPrefs::GetString("r_PlayerGUIDKey");
    return seen;
  };
  const auto a = roomOf(7), b = roomOf(7);
  // Two runs that never reached a room would both hold an empty name and compare equal, so an
  // empty one is ruled out first.
  ASSERT_FALSE(a.first.empty());
  EXPECT_EQ(a, b);
}

// "Offline" was never sent: on a closed window the game never quit, and on quitting the loop
// ended before the request could leave.
TEST(GameSession, OfflineReachesTheBackendWhenThePlayerQuitsOrClosesTheWindow) {
  std::string error;
  auto store = backend::BackendStore::Open(":memory:", error);
  ASSERT_TRUE(store) << error;
  backend::BackendServer server(std::make_unique<backend::BackendCore>(std::move(store), backend::BackendSettings{}, nullptr));
  const int port = server.Bind("127.0.0.1", 0, error);
  ASSERT_GT(port, 0) << error;
  std::mutex mutex;
  std::vector<std::string> bodies;  // what reached the backend, in arrival order
  // Set before Start, so no request is missed. The mutex guards the list because requests can
  // arrive while the test thread is searching it.
  server.onRequest = [&](const backend::BackendRequest& r) {
    std::lock_guard lock(mutex);
    bodies.push_back(r.body);
  };
  ASSERT_TRUE(server.Start(error)) << error;
  auto reached = [&](const std::string& part) {
    std::lock_guard lock(mutex);
    return std::any_of(bodies.begin(), bodies.end(), [&](const std::string& b) { return b.find(part) != std::string::npos; });
  };
  // False only closes the session, as a closed window does; true has the game ask to quit first.
  // Both must send the same request.
  for (const bool gameQuits : {false, true}) {
    SessionOptions options;
    options.bots = 0;
    options.name = gameQuits ? "Quitter" : "Closer";
    Deployment deployment;
    deployment.accounts.baseUrl = "http://127.0.0.1:" + std::to_string(port) + "/";
    deployment.leaderboard.baseUrl = deployment.accounts.baseUrl + "leaderboard/";
    options.deployment = deployment;
    GameSession session(options, error);
    ASSERT_EQ(error, "");
    std::string guid;
    // The identifier is read at the end of each pass, so it is searched for on the next one. Until
    // it exists the search is skipped, as it would look for "guid=&status=1".
    for (int i = 0; i < 3000 && (guid.empty() || !reached("guid=" + guid + "&status=1")); ++i) {
      session.Advance(1.0 / 60);
      // The request travels in real time while Advance steps game time, so a short real pause lets
      // the backend keep up.
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
      World::Scope scope(session.player());
      guid = PlayerPrefs::GetString("r_PlayerGUIDKey");
    }
    ASSERT_EQ(guid.size(), 36u) << options.name << " made no account";
    ASSERT_TRUE(reached("guid=" + guid + "&status=1")) << options.name << " never said it was online";
    const std::string offline = "guid=" + guid + "&status=0&action=update-status";
    // Nothing offline may have arrived yet, so a later match comes from the ending. The list is
    // not cleared between passes; the account's identifier tells them apart.
    EXPECT_FALSE(reached(offline));
    if (gameQuits) {
      World::Scope scope(session.player());
      Application::Quit();
    }
    // No Advance follows, so Close itself has to get the request out before the check below.
    session.Close(0.5);
    EXPECT_TRUE(reached(offline)) << options.name << ": \"offline\" did not reach the backend";
  }
  // The callback holds references to the mutex and the list, which are destroyed before the server
  // because they were declared after it. Stopping here ends the requests while both still exist.
  server.Stop();
}

}  // namespace
}  // namespace scramble::client
