// What the lobby shows through the real lobby scene: the nickname panel, the in-room panel's
// countdown and player count, the connection banner and the region choice.

#include "LobbyWorlds.h"
#include "match/AlertUI.h"
#include "match/EnterNicknameUI.h"
#include "match/InRoomUI.h"
#include "match/LobbyNetworkingManager.h"

#include <gmock/gmock.h>

namespace scramble::testing {
namespace {

// Child 1 of the alert object is the part whose active flag decides whether the banner counts as
// shown, so this helper depends on the order of the alert's children. The result is "" both when
// that child is off and when the world has no alert.
std::string Banner(World& world) {
  return LobbyWorlds::In(world, [] {
    AlertUI* alert = AlertUI::alert.get().get();
    return alert && alert->object().GetChild(1)->activeSelf() ? alert->message() : std::string();
  });
}

// Preferences belong to the current world, so the read has to happen inside In. The tests also
// count on "" coming back for a key that was never written, as with a rejected nickname.
std::string StoredString(World& world, const char* key) {
  return LobbyWorlds::In(world, [&] { return PlayerPrefs::GetString(key); });
}

// --- nickname -----------------------------------------------------------------------------

struct NicknameCase {
  // UTF-8 bytes as they would be typed. The limits apply to characters, so the byte length may be
  // well above twelve.
  const char* typed;
  bool accepted;
};

// GoogleTest builds a fresh fixture for each case, so no nickname stored by one case can hide the
// panel in the next.
class NicknamePanel : public ::testing::TestWithParam<NicknameCase> {
 protected:
  LobbyWorlds peers;
};

TEST_P(NicknamePanel, AcceptsThreeToTwelveCharactersThatAreNotAllBlank) {
  const NicknameCase& c = GetParam();
  World& a = peers.AddPeer();
  peers.RunFor(0.1);
  ASSERT_TRUE(LobbyWorlds::Shown(a, "NicknamePanel")) << "a new device is asked for a nickname";

  // Type empties the field first and returns true even for "", so the empty case passes this line
  // and is judged by the button press below.
  ASSERT_TRUE(LobbyWorlds::Type(a, "NicknameInput", c.typed));
  // The press must succeed for bad names too: the button stays usable and the refusal comes from
  // handling the click.
  ASSERT_TRUE(LobbyWorlds::Click(a, "EnterNicknameButton"));

  // The three checks move together. "abc" closes the panel, is stored and becomes the room
  // nickname; "ab" leaves the panel open with nothing stored and no room nickname.
  EXPECT_EQ(LobbyWorlds::Shown(a, "NicknamePanel"), !c.accepted) << c.typed;
  EXPECT_EQ(StoredString(a, "Nickname"), c.accepted ? c.typed : "") << c.typed;
  EXPECT_EQ(LobbyWorlds::In(a, [] { return Room::LocalNickname(); }), c.accepted ? c.typed : "");
}

// The ASCII cases sit on both sides of each limit: 2 and 3, then 12 and 13 characters. The blank
// cases have 5, 5 and 3 characters, so their length is fine and only the blank rule can refuse
// them. The multi-byte cases tell characters from bytes: 36 bytes pass as twelve characters, 39
// fail as thirteen.
INSTANTIATE_TEST_SUITE_P(Lengths, NicknamePanel,
                         ::testing::Values(NicknameCase{"", false}, NicknameCase{"ab", false},
                                           NicknameCase{"abc", true},
                                           NicknameCase{"abcdefghijkl", true},
                                           NicknameCase{"abcdefghijklm", false},
                                           NicknameCase{"     ", false},
                                           NicknameCase{" \t  \t", false},
                                           // three characters of two bytes each
                                           NicknameCase{"\xC3\xA9\xC3\xA9\xC3\xA9", true},
                                           // twelve two-byte characters: 24 bytes
                                           NicknameCase{"\xC3\xBC\xC3\xBC\xC3\xBC\xC3\xBC\xC3\xBC\xC3\xBC"
                                                        "\xC3\xBC\xC3\xBC\xC3\xBC\xC3\xBC\xC3\xBC\xC3\xBC",
                                                        true},
                                           // twelve CJK characters: 36 bytes; then thirteen
                                           NicknameCase{"\xE5\xB1\xB1\xE7\x94\xB0\xE5\xA4\xAA\xE9\x83\x8E"
                                                        "\xE8\x8A\xB1\xE5\xAD\x90\xE6\xA1\x9C\xE6\xA2\x85"
                                                        "\xE6\x9D\xBE\xE7\xAB\xB9\xE9\xB6\xB4\xE4\xBA\x80",
                                                        true},
                                           NicknameCase{"\xE5\xB1\xB1\xE7\x94\xB0\xE5\xA4\xAA\xE9\x83\x8E"
                                                        "\xE8\x8A\xB1\xE5\xAD\x90\xE6\xA1\x9C\xE6\xA2\x85"
                                                        "\xE6\x9D\xBE\xE7\xAB\xB9\xE9\xB6\xB4\xE4\xBA\x80\xE6\xB3\x89",
                                                        false},
                                           // no-break spaces only
                                           NicknameCase{"\xC2\xA0\xC2\xA0\xC2\xA0", false}));

TEST(NicknameOnce, AStoredNicknameIsUsedWithoutAskingAndReachesTheOtherPlayers) {
  LobbyWorlds peers;
  // The nickname is written in the peer's set-up function so that it is already there when the
  // lobby decides whether to ask for one.
  World& a = peers.AddPeer([] { PlayerPrefs::SetString("Nickname", "Alice"); });
  World& b = peers.AddPeer();
  ASSERT_TRUE(peers.AllInLobby());
  EXPECT_FALSE(LobbyWorlds::Shown(a, "NicknamePanel"));
  EXPECT_EQ(LobbyWorlds::In(a, [] { return Room::LocalNickname(); }), "Alice");

  // The panel can still be opened to change it; the field keeps what it held.
  ASSERT_TRUE(LobbyWorlds::Click(a, "ChangeNicknameButton"));
  ASSERT_TRUE(LobbyWorlds::Shown(a, "NicknamePanel"));
  // Whatever the field held is removed before typing, so the new name is exactly "Alicia" and not
  // an addition to old text.
  LobbyWorlds::Type(a, "NicknameInput", "Alicia");
  LobbyWorlds::Click(a, "EnterNicknameButton");
  EXPECT_EQ(StoredString(a, "Nickname"), "Alicia");

  // The order matters: a must be in the room before b presses the button, because the check below
  // takes the first entry of b's player list to be a.
  LobbyWorlds::Click(a, "FindMatchButton");
  ASSERT_TRUE(peers.RunUntil([&] { return LobbyWorlds::InRoom(a); }));
  LobbyWorlds::Click(b, "FindMatchButton");
  ASSERT_TRUE(peers.RunUntil([&] { return LobbyWorlds::InRoom(b); }));
  peers.RunFor(0.3);
  LobbyWorlds::In(b, [] {
    EXPECT_EQ(Room::Nickname(Room::PlayerList().front()), "Alicia");
  });
}

TEST(NicknameOnce, AStoredValueThatIsNoNicknameIsLoggedAndAskedForAgain) {
  LobbyWorlds peers;
  // Two ways to hold no nickname: here the key has a number instead of a string, and on b the
  // string has one character, below the minimum of three. Both must end in the same state.
  World& a = peers.AddPeer([] { PlayerPrefs::SetInt("Nickname", 42); });
  World& b = peers.AddPeer([] { PlayerPrefs::SetString("Nickname", "x"); });
  peers.RunFor(0.1);
  for (World* w : {&a, &b}) {
    EXPECT_TRUE(LobbyWorlds::Shown(*w, "NicknamePanel")) << w->name();
    EXPECT_TRUE(w->log().Contains(LogLevel::Error, "\"Nickname\"")) << w->name();
    EXPECT_EQ(LobbyWorlds::In(*w, [] { return Room::LocalNickname(); }), "");
  }
}

// --- in-room panel ------------------------------------------------------------------------

TEST(InRoomPanel, CountsDownFromFiveShowsThePlayersAndClearsTheChatTranscript) {
  LobbyWorlds peers;
  World& a = peers.AddPeer();
  World& b = peers.AddPeer();
  ASSERT_TRUE(peers.AllInLobby());
  LobbyWorlds::In(a, [] {
    // Seeded with text so that the empty transcript expected after entering the room proves it was
    // cleared, not merely never written.
    PlayerPrefs::SetString("ChatTxt", "<b>old</b> chat");
    return 0;
  });

  LobbyWorlds::Click(a, "FindMatchButton");
  ASSERT_TRUE(peers.RunUntil([&] { return LobbyWorlds::Shown(a, "InRoomPanel"); }));
  EXPECT_EQ(StoredString(a, "ChatTxt"), "");
  EXPECT_FALSE(LobbyWorlds::Shown(a, "FindMatchButton"));
  EXPECT_EQ(Banner(a), "");

  std::vector<std::string> clock;
  std::vector<std::string> joined;
  // Each label is read half a second into its second, away from the moment it changes. At 0.5 s
  // there are 4.5 s left, shown as 00:04; at 4.5 s there is 0.5 s left, shown as 00:00.
  for (int second = 0; second < 5; ++second) {
    peers.RunFor(0.5);
    clock.push_back(LobbyWorlds::Label(a, "TimeLeftText"));
    joined.push_back(LobbyWorlds::Label(a, "PlayersCountText"));
    // b sets out after the second sample, about 1.5 s in. Only the first and last counts are
    // checked, since the sample in which b first appears depends on how long joining takes.
    if (second == 1) LobbyWorlds::Click(b, "FindMatchButton");
    peers.RunFor(0.5);
  }
  EXPECT_THAT(clock, ::testing::ElementsAre("00:04", "00:03", "00:02", "00:01", "00:00"));
  EXPECT_EQ(joined.front(), "JOINED 1/30");
  EXPECT_EQ(joined.back(), "JOINED 2/30");

  // It stays at 00:00 until the round scene is there.
  ASSERT_TRUE(peers.RunUntil([&] {
    // The scene test comes first because the label goes away with the lobby scene; reading it
    // after the change would give "" and fail the expectation.
    if (LobbyWorlds::SceneName(a) != "MainScene") return true;
    EXPECT_EQ(LobbyWorlds::Label(a, "TimeLeftText"), "00:00");
    return false;
  }, 2));
}

// --- connection failures ------------------------------------------------------------------

TEST(ConnectionBanner, NoServerForTheRegionShowsTheErrorForTwoSeconds) {
  LobbyWorlds peers({}, {"eu"});  // nothing serves "us"
  World& a = peers.AddPeer();
  EXPECT_TRUE(peers.RunUntil([&] { return Banner(a) == "Connection error."; }, 3));
  EXPECT_FALSE(LobbyWorlds::Shown(a, "FindMatchButton"));
  // The wait above stops as soon as the banner is seen, so 2.1 s from here is just past its two
  // seconds.
  peers.RunFor(2.1);
  EXPECT_EQ(Banner(a), "");
  EXPECT_TRUE(LobbyWorlds::Shown(a, "FindMatchButton"));

  // Nothing reconnects on its own; the find-match button does.
  EXPECT_FALSE(LobbyWorlds::In(a, [] { return Room::IsConnected(); }));
  // No frame runs between this click and the checks after it, so the log line and the
  // "Connecting..." banner must both come from the click itself.
  LobbyWorlds::Click(a, "FindMatchButton");
  EXPECT_TRUE(a.log().Contains("Not ready/connected."));
  EXPECT_EQ(Banner(a), "Connecting...");
}

TEST(ConnectionBanner, LosingTheConnectionInARoomReplacesTheInRoomPanelAndCancelsTheStart) {
  net::LocalNetworkSettings settings;
  // LobbyWorlds hands on the seed, link and connectionTimeout of these settings.
  settings.connectionTimeout = 1;
  LobbyWorlds peers(settings);
  World& a = peers.AddPeer();
  ASSERT_TRUE(peers.AllInLobby());
  LobbyWorlds::Click(a, "FindMatchButton");
  ASSERT_TRUE(peers.RunUntil([&] { return LobbyWorlds::Shown(a, "InRoomPanel"); }));

  // The first player's device loses its network for good; the server finds out when it cannot
  // tell that player about the next one to enter. The client tries to take its place back as
  // long as the server would hold it, then gives up.
  peers.CutConnection(0);
  World& b = peers.AddPeer();
  ASSERT_TRUE(peers.RunUntil([&] { return LobbyWorlds::InLobby(b); }));
  LobbyWorlds::Click(b, "FindMatchButton");

  ASSERT_TRUE(peers.RunUntil([&] { return Banner(a) == "Connection error."; }, 25));
  EXPECT_FALSE(LobbyWorlds::Shown(a, "InRoomPanel"));
  EXPECT_FALSE(LobbyWorlds::InRoom(a));
  // Longer than the five-second countdown, so a start that was still pending would have left
  // MainScene by now. It also outlasts the two-second error banner.
  peers.RunFor(8);
  EXPECT_EQ(LobbyWorlds::SceneName(a), "MainScene");
  EXPECT_EQ(Banner(a), "");
  EXPECT_TRUE(LobbyWorlds::Shown(a, "FindMatchButton"));
}

// --- regions ------------------------------------------------------------------------------

TEST(Regions, OnlyUsKeepsTheRegionTextAndHidesTheRegionButton) {
  LobbyWorlds peers;
  World& a = peers.AddPeer();
  ASSERT_TRUE(peers.AllInLobby());
  EXPECT_FALSE(LobbyWorlds::Shown(a, "SelectRegionButton"));
  EXPECT_FALSE(LobbyWorlds::Shown(a, "SelectRegionPanel"));
  EXPECT_EQ(LobbyWorlds::Label(a, "RegionText"), "");
  EXPECT_TRUE(a.log().Contains("Connected to master"));
  // The connected region is logged with a two-character ending, the same one RegionDisplayName
  // cuts off before naming it.
  EXPECT_TRUE(a.log().Contains("us/* region."));
}

/// A lobby whose region choice is on: a kept listener clears `onlyUSRegion` on every lobby load,
/// after the scene is built and before its components start.
class RegionChoice : public ::testing::Test {
 protected:
  // All the regions picked in these tests need a server here, or connecting to them would end in
  // the error banner.
  RegionChoice() : peers({}, {"us", "eu", "asia"}) {}
  World& AddPeer(const std::function<void()>& device = {}) {
    return peers.AddPeer([device] {
      // The default argument is an empty std::function, and calling that would throw.
      if (device) device();
      Object& hook = Object::Create("RegionChoiceOn");
      KeepAcrossLoads(&hook);
      SceneManager::AddActiveSceneChangedListener(hook.AddComponent<Component>(), [](const Scene&, const Scene&) {
        // The listener hears of every scene change, including scenes without a lobby manager,
        // hence the null check.
        if (auto* lobby = FindObjectOfType<LobbyNetworkingManager>()) lobby->onlyUSRegion = false;
      });
    });
  }
  LobbyWorlds peers;
};

TEST_F(RegionChoice, ANewDeviceIsAskedForARegionAndConnectsToThePickedOne) {
  World& a = AddPeer();
  // A full second gives an unwanted automatic connection time to show up before the test checks
  // that there is none.
  peers.RunFor(1);
  ASSERT_TRUE(LobbyWorlds::Shown(a, "SelectRegionPanel"));
  EXPECT_TRUE(LobbyWorlds::Shown(a, "SelectRegionButton"));
  EXPECT_FALSE(LobbyWorlds::In(a, [] { return Room::IsConnected(); }));

  ASSERT_TRUE(LobbyWorlds::Click(a, "RegionEUButton"));
  EXPECT_FALSE(LobbyWorlds::Shown(a, "SelectRegionPanel"));
  EXPECT_EQ(StoredString(a, "CurrentRegion"), "eu");
  ASSERT_TRUE(peers.RunUntil([&] { return LobbyWorlds::InLobby(a); }));
  EXPECT_EQ(LobbyWorlds::Label(a, "RegionText"), "europe region");

  // Switching reconnects to the new region.
  ASSERT_TRUE(LobbyWorlds::Click(a, "SelectRegionButton"));
  ASSERT_TRUE(LobbyWorlds::Click(a, "RegionAsiaButton"));
  // Both conditions are needed: right after the click the peer may still be in the old region's
  // lobby, and only the text tells the two apart.
  ASSERT_TRUE(peers.RunUntil([&] {
    return LobbyWorlds::InLobby(a) && LobbyWorlds::Label(a, "RegionText") == "asia region";
  }));
  EXPECT_EQ(StoredString(a, "CurrentRegion"), "asia");
}

TEST_F(RegionChoice, AStoredRegionIsConnectedToAtOnce) {
  World& a = AddPeer([] { PlayerPrefs::SetString("CurrentRegion", "asia"); });
  // A single frame, because the banner has to be read while the connection is still being made.
  peers.driver().StepFrame();
  EXPECT_EQ(Banner(a), "Connecting...");
  ASSERT_TRUE(peers.RunUntil([&] { return LobbyWorlds::InLobby(a); }));
  EXPECT_FALSE(LobbyWorlds::Shown(a, "SelectRegionPanel"));
  EXPECT_EQ(LobbyWorlds::Label(a, "RegionText"), "asia region");
}

TEST(RegionNames, DropTheLastTwoCharactersAndNameTheKnownCodes) {
  const std::pair<const char*, const char*> cases[] = {
      {"us/*", "america region"}, {"eu/*", "europe region"}, {"asia/*", "asia region"},
      {"sa/*", "sa region"},      {"jp-east/*", "jp-east region"}, {"usxx", "america region"},
      {"u", " region"},           {"", " region"},
  };
  for (const auto& [code, shown] : cases) {
    EXPECT_EQ(LobbyNetworkingManager::RegionDisplayName(code), shown) << code;
  }
}

}  // namespace
}  // namespace scramble::testing
