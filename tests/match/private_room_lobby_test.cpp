// Friends in a private room: made with PLAY WITH FRIENDS, entered by its code, started by its
// master, and never found by a random join.

#include "LobbyWorlds.h"
#include "match/AlertUI.h"
#include "match/LobbyNetworkingManager.h"
#include "match/PrivateRoomCode.h"

#include <gtest/gtest.h>

namespace scramble::testing {
namespace {

// Asks inside the given peer's world. An empty string means the peer is in no room.
std::string RoomName(World& world) {
  return LobbyWorlds::In(world, [] { return Room::InRoom() ? Room::RoomName() : std::string(); });
}

// Returns the message only while the alert's second child is active, so a hidden banner reads as
// empty even if its old text is still stored.
std::string Banner(World& world) {
  return LobbyWorlds::In(world, [] {
    AlertUI* alert = AlertUI::alert.get().get();
    return alert && alert->object().GetChild(1)->activeSelf() ? alert->message() : std::string();
  });
}

class PrivateRoomLobby : public ::testing::Test {
 protected:
  /// `host` makes a private room and `guests` join it by its code; the code.
  std::string Gather(World& host, std::vector<World*> guests) {
    // Waiting for both the lobby and the button lets a host that has just left another room be
    // passed in again. The checks here are EXPECT because ASSERT cannot be used in a function that
    // returns a value.
    EXPECT_TRUE(peers.RunUntil([&] { return LobbyWorlds::InLobby(host) && LobbyWorlds::Shown(host, "PlayWithFriendsButton"); }));
    LobbyWorlds::Click(host, "PlayWithFriendsButton");
    EXPECT_TRUE(peers.RunUntil([&] { return LobbyWorlds::InRoom(host); }));
    const std::string code = RoomName(host);
    // Each guest is inside before the next one types, so guests enter in the order of the vector.
    // The test of the next master counts on this.
    for (World* g : guests) {
      // Typed as a friend would read it out: lower case, with a space.
      std::string typed = code.substr(0, 3) + " " + code.substr(3);
      // The cast matters because tolower is undefined for negative char values.
      for (char& ch : typed) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
      EXPECT_TRUE(LobbyWorlds::Type(*g, "RoomCodeInput", typed));
      LobbyWorlds::Click(*g, "JoinWithCodeButton");
      EXPECT_TRUE(peers.RunUntil([&] { return LobbyWorlds::InRoom(*g); }));
    }
    return code;
  }

  LobbyWorlds peers;
};

TEST_F(PrivateRoomLobby, FriendsMeetByCodeWaitForStartAndRandomPlayersNeverEnter) {
  World& host = peers.AddPeer();
  World& guest = peers.AddPeer();
  World& stranger = peers.AddPeer();
  ASSERT_TRUE(peers.AllInLobby());

  const std::string code = Gather(host, {&guest});
  EXPECT_TRUE(PrivateRoomCode::Normalise(code)) << code << " is not a room code";
  EXPECT_EQ(RoomName(guest), code);
  EXPECT_EQ(LobbyWorlds::Label(host, "RoomCodeText"), "ROOM CODE " + code);

  LobbyWorlds::Click(stranger, "FindMatchButton");
  // The stranger must be in some room first: outside one its name is empty, and the comparison
  // below would pass without proving anything.
  ASSERT_TRUE(peers.RunUntil([&] { return LobbyWorlds::InRoom(stranger); }));
  EXPECT_NE(RoomName(stranger), code) << "a random join must never find a private room";

  // No countdown: long after a public room's wait, the friends are still in the lobby.
  peers.RunFor(12);
  EXPECT_EQ(LobbyWorlds::SceneName(host), "MainScene");
  EXPECT_FALSE(LobbyWorlds::Shown(guest, "StartButton")) << "only the master has START";
  ASSERT_TRUE(LobbyWorlds::Shown(host, "StartButton"));

  LobbyWorlds::Click(host, "StartButton");
  ASSERT_TRUE(peers.RunUntil([&] {
    return LobbyWorlds::SceneName(host) == "Game" && LobbyWorlds::SceneName(guest) == "Game";
  }, 3));
  // Two is the host plus one guest; the stranger in the other room must not be counted.
  for (World* w : {&host, &guest}) {
    EXPECT_EQ(LobbyWorlds::In(*w, [] { return PlayerPrefs::GetInt("NumOfPlayers"); }), 2) << w->name();
  }
}

TEST_F(PrivateRoomLobby, AloneTheHostCannotStartAndWhenItLeavesTheNextMasterHasStart) {
  World& host = peers.AddPeer();
  World& first = peers.AddPeer();
  World& second = peers.AddPeer();
  ASSERT_TRUE(peers.AllInLobby());
  LobbyWorlds::Click(host, "PlayWithFriendsButton");
  ASSERT_TRUE(peers.RunUntil([&] { return LobbyWorlds::InRoom(host); }));
  // Gives the button time to appear, so that its absence means more than a check made too early.
  peers.RunFor(1);
  EXPECT_FALSE(LobbyWorlds::Shown(host, "StartButton")) << "a match needs two players";

  LobbyWorlds::Click(host, "BackButton");
  ASSERT_TRUE(peers.RunUntil([&] { return !LobbyWorlds::InRoom(host); }));
  // The host has left its first room, so this makes a second one, with first entering ahead of
  // second.
  Gather(host, {&first, &second});
  LobbyWorlds::Click(host, "BackButton");
  ASSERT_TRUE(peers.RunUntil([&] { return LobbyWorlds::Shown(first, "StartButton"); }, 5))
      << "the new master of a private room has START";
  LobbyWorlds::Click(first, "StartButton");
  // Watches the peer that did not click, which shows that the new master's start reaches the
  // others.
  ASSERT_TRUE(peers.RunUntil([&] { return LobbyWorlds::SceneName(second) == "Game"; }, 3));
}

TEST_F(PrivateRoomLobby, AWrongCodeSaysSoOnTheBanner) {
  World& player = peers.AddPeer();
  ASSERT_TRUE(peers.AllInLobby());
  struct Case {
    const char* typed;
    const char* banner;
  };
  // The first code is one character short and the second holds a 0, so both are refused for their
  // form. The third is well formed and fails only because no such room exists.
  for (const Case& c : {Case{"K7QMX", "A room code has six letters and digits."},
                        Case{"K7QMX0", "A room code has six letters and digits."},
                        Case{"K7QMX2", "No room has that code."}}) {
    ASSERT_TRUE(LobbyWorlds::Type(player, "RoomCodeInput", c.typed));
    LobbyWorlds::Click(player, "JoinWithCodeButton");
    ASSERT_TRUE(peers.RunUntil([&] { return Banner(player) == c.banner; }, 3)) << c.typed << ": " << Banner(player);
    // The banner must clear before the next case. The first two cases expect the same text, so a
    // leftover message would satisfy the second before its own click had any effect.
    ASSERT_TRUE(peers.RunUntil([&] { return Banner(player).empty(); }, 3));
    EXPECT_FALSE(LobbyWorlds::InRoom(player));
  }
}

}  // namespace
}  // namespace scramble::testing
