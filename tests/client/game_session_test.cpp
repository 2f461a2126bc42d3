// The worlds behind the window: in local play the bots wait for the person and then join the
// person's room; the person's settings live in their preference file.
#include "client/GameSession.h"
#include "platform/prefs.h"
#include "platform/room.h"
#include "platform/ui.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace scramble::client {
namespace {

// Runs a whole GameSession in the test process, once with five bots, twice without any, and once
// with a malformed server option. SessionOptions go in, a failed start comes back through the
// error string, and Advance moves the session on. The player and the bots have separate worlds, so
// a World::Scope must be open before static calls such as Object::Find, Room::InRoom or
// PlayerPrefs::GetString, and it decides whose state they read.
Button* FindButton(std::string_view name) {
  Object* o = Object::Find(name);
  return o ? o->GetComponent<Button>() : nullptr;
}

TEST(GameSession, BotsWaitForThePlayerAndThenJoinTheirRoom) {
  SessionOptions options;
  options.bots = 5;
  options.name = "Person";
  std::string error;
  GameSession session(options, error);
  ASSERT_EQ(error, "");

  auto run = [&](double seconds) {
    // Ten seconds become 600 steps of 1/60 s, so the wait costs no real time.
    for (int i = 0; i < static_cast<int>(seconds * 60); ++i) session.Advance(1.0 / 60);
  };
  run(10);  // the person looks at the lobby for a while: nobody starts a match
  // Starts at 1 because the bots are the peers from 1 up.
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
  int most = 0;
  // Gives up after 1200 steps, 20 s of session time, so a match that fails to start ends the test.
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
  SessionOptions again;
  // No name is set here, so "Stored" has to come from the file the first session left.
  again.bots = 0;
  again.prefsPath = path.string();
  std::string error;
  GameSession session(again, error);
  World::Scope scope(session.player());
  EXPECT_EQ(PlayerPrefs::GetString("Nickname"), "Stored");
  std::filesystem::remove(path);
}

TEST(GameSession, ABadServerAddressIsAClearError) {
  SessionOptions options;
  options.server = "no-port-here";
  std::string error;
  GameSession session(options, error);
  EXPECT_NE(error.find("--server no-port-here"), std::string::npos) << error;
}

}  // namespace
}  // namespace scramble::client
