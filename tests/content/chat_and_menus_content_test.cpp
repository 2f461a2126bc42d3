// The chat, the pause menu, the level select and the scene utilities where the game's scenes put
// them, played through the real lobby, round and results scenes on two peers.

#include "chat/MultiplayerChat.h"
#include "chat/RoomChat.h"
#include "content/GameContent.h"
#include "menus/LevelManagerLock.h"
#include "menus/PauseMenuScr.h"
#include "platform/app.h"
#include "platform/engine.h"
#include "platform/prefs.h"
#include "platform/rendering.h"
#include "platform/room.h"
#include "platform/touch.h"
#include "platform/ui.h"
#include "support/GameSim.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sstream>

namespace scramble::testing {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

/// Two peers of the game from the lobby; peer 1's nickname carries tags.
class GamePeers : public sim::GameSim {
 public:
  // A name with markup in it tells raw text from interpreted text: if some label treated the tag
  // as formatting, its displayed text would no longer equal this string.
  static constexpr const char* kTaggedName = "<size=99>Bo";

  // Settings() is static because it runs before the base class exists; it must not touch any
  // member.
  GamePeers() : GameSim(Settings()) {}

  static sim::GameSimSettings Settings() {
    sim::GameSimSettings s;
    s.peers = 2;
    s.seed = 3;
    // Runs once per peer index. Peer 0 becomes Ann and peer 1 gets the tagged name. Both start
    // with a stored chat log, so the empty log checked after joining proves that something cleared
    // it.
    s.setUpPeer = [](int i) {
      PlayerPrefs::SetString("Nickname", i == 0 ? "Ann" : kTaggedName);
      PlayerPrefs::SetString("ChatTxt", "<b>left over from an old match</b>");
    };
    return s;
  }

  // False covers three cases: no object of that name, no Button on it, or a Button whose Click()
  // reports failure. Asserting on the result is therefore enough, with no separate lookup.
  bool Click(int i, std::string_view name) {
    return In(i, [&] {
      Object* o = Object::Find(name);
      Button* b = o ? o->GetComponent<Button>() : nullptr;
      return b && b->Click();
    });
  }

  /// Opens peer i's chat panel, types `text` and sends it with Return.
  void Say(int i, const std::string& text) {
    RunFor(5.2);  // past any cooldown
    // This first Return opens the panel; the short run that follows gives the chat frames to focus
    // the field before it is checked.
    In(i, [] { TouchControls::Scripted().Tap(KeyCode::Return); });
    RunFor(0.1);
    InputField* field = In(i, [] { return FindObjectOfType<MultiplayerChat>()->enterMsgField.get(); });
    // A fatal assertion in a helper leaves only the helper, not the test, which is why the caller
    // wraps Say in ASSERT_NO_FATAL_FAILURE.
    ASSERT_TRUE(field && In(i, [&] { return field->isFocused(); })) << "peer " << i << " in " << SceneOf(i);
    // Text, submit and the Return tap go in together, with no frame between them, so the chat
    // meets the finished text and the key press at the same time.
    In(i, [&] {
      field->SetText(text);
      field->Submit();
      TouchControls::Scripted().Tap(KeyCode::Return);
    });
    RunFor(0.5);
  }

  // Returns what peer i sees, one entry per line and in order, with blank lines dropped. A scene
  // without a chat yields the same empty list as an empty log, so an emptiness check alone does
  // not prove that a chat exists.
  std::vector<std::string> Lines(int i) {
    return In(i, [] {
      std::vector<std::string> lines;
      const MultiplayerChat* chat = FindObjectOfType<MultiplayerChat>();
      if (!chat) return lines;
      std::stringstream in(chat->msgsTxt->displayedText());
      for (std::string line; std::getline(in, line);) {
        if (!line.empty()) lines.push_back(line);
      }
      return lines;
    });
  }
};

// One log is followed through every scene change: two peers join, one line is sent in the room and
// one in the round, and each later scene must show exactly the lines sent so far. Peer 0 is then
// followed home, where the stored log and the room membership are checked.
TEST(ChatThroughTheMatch, TheLogFollowsRoomRoundAndResultsAndIsEmptyBackInTheLobby) {
  GamePeers peers;
  peers.RunFor(1);
  ASSERT_TRUE(peers.Click(0, "FindMatchButton"));
  peers.RunFor(0.5);
  ASSERT_TRUE(peers.Click(1, "FindMatchButton"));
  // Peer 0 searched half a second earlier; requiring a count of 2 on both peers rules out each of
  // them sitting alone in a room of its own.
  ASSERT_TRUE(peers.RunUntilAll([](int) { return Room::InRoom() && Room::PlayerCount() == 2; }, 10));
  // Entering the room emptied the stored log of the last match.
  for (int i = 0; i < 2; ++i) EXPECT_THAT(peers.Lines(i), IsEmpty());

  // Quickly, before the room starts: no cooldown wait.
  peers.In(0, [] { TouchControls::Scripted().Tap(KeyCode::Return); });
  peers.RunFor(0.1);
  peers.In(0, [] {
    InputField* field = FindObjectOfType<MultiplayerChat>()->enterMsgField.get();
    field->SetText("hi room");
    field->Submit();
    TouchControls::Scripted().Tap(KeyCode::Return);
  });
  peers.RunFor(0.5);
  for (int i = 0; i < 2; ++i) EXPECT_THAT(peers.Lines(i), ElementsAre("Ann: hi room"));

  // The scene change is the risk here: the line sent in the room has to reappear in the round's
  // chat on both peers.
  ASSERT_TRUE(peers.RunUntilAll([](int) { return SceneManager::GetActiveScene().name == "Game"; }, 15));
  peers.RunFor(1);
  for (int i = 0; i < 2; ++i) {
    EXPECT_THAT(peers.Lines(i), ElementsAre("Ann: hi room")) << "round, peer " << i;
    // The round carries the overlay chat on view 1.
    peers.In(i, [] {
      const RoomChat* overlay = FindObjectOfType<RoomChat>();
      ASSERT_NE(overlay, nullptr);
      EXPECT_EQ(overlay->object().GetComponent<NetView>()->viewID(), 1);
    });
  }
  // Both the sender's name and the message carry markup, so the results check below covers tags in
  // either half of a chat line.
  ASSERT_NO_FATAL_FAILURE(peers.Say(1, "<color=#000000>in the round"));
  // Keep touching the controls so the idle rule does not send anyone home.
  for (int i = 0; i < 2; ++i) peers.In(i, [] { TouchControls::Scripted().SetAxis("Horizontal", 0.01f); });

  // Peer 1's name label on peer 0 shows the nickname as typed.
  ASSERT_TRUE(peers.RunUntil([&] {
    return peers.In(0, [] { return Object::Find(GamePeers::kTaggedName) != nullptr; });
  }, 15));
  peers.In(0, [] {
    const Text* label = Object::Find(GamePeers::kTaggedName)->GetComponentInChildren<Text>(true);
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->displayedText(), GamePeers::kTaggedName);
  });

  // Nobody steers towards a finish, so the limit has to be long enough for the round to end
  // without them.
  ASSERT_TRUE(peers.RunUntilAll([](int) { return SceneManager::GetActiveScene().name == "Eliminated"; }, 200));
  // The axes were held only to stay in the round; they are released so that no input carries on
  // into the results.
  for (int i = 0; i < 2; ++i) peers.In(i, [] { TouchControls::Scripted().ClearAxes(); });
  peers.RunFor(0.5);
  for (int i = 0; i < 2; ++i) {
    // ElementsAre fixes count, order and spelling: a lost line, a repeated line or a swallowed tag
    // fails on either peer.
    EXPECT_THAT(peers.Lines(i), ElementsAre("Ann: hi room", "<size=99>Bo: <color=#000000>in the round"))
        << "results, peer " << i;
  }
  // The results draw the coming round's sky and show a tip.
  for (int i = 0; i < 2; ++i) {
    peers.In(i, [] {
      EXPECT_TRUE(RenderSettings::skybox().has_value());
      const Object* tip = Object::Find("Canvas/ResultsScreen/LoadingTip");
      ASSERT_NE(tip, nullptr);
      EXPECT_TRUE(tip->GetComponent<Text>()->text.starts_with("Tip: "));
    });
  }
  // The results holders (or the winner screen) show the tagged nickname as typed too.
  const auto taggedLabel = [] {
    // The search compares the assigned text, and the check further down compares the displayed
    // text. Searching by displayed text would merely report a missing label when a tag had been
    // interpreted.
    for (Text* label : FindObjectsOfType<Text>()) {
      if (label->text == GamePeers::kTaggedName) return label;
    }
    // The cast gives both returns the type Text*; a bare nullptr has another type and the lambda's
    // return type could not be deduced.
    return static_cast<Text*>(nullptr);
  };
  ASSERT_TRUE(peers.RunUntil([&] { return peers.In(0, taggedLabel) != nullptr; }, 20))
      << "no label of the results names peer 1";
  EXPECT_EQ(peers.In(0, [&] { return taggedLabel()->displayedText(); }), GamePeers::kTaggedName);

  // The results lead either to another round or elsewhere, and both are accepted. Only in a second
  // round does peer 0 have to ask for the exit; otherwise the wait for the lobby below is enough.
  ASSERT_TRUE(peers.RunUntilAll([](int) { return SceneManager::GetActiveScene().name != "Eliminated"; }, 60));
  if (peers.SceneOf(0) == "Game") {
    peers.RunFor(1);
    for (int i = 0; i < 2; ++i) EXPECT_EQ(peers.Lines(i).size(), 2u) << "second round, peer " << i;
    peers.In(0, [] { FindObjectOfType<PauseMenuScr>()->GameExitF(); });
    // Leaving is delayed: 6.5 s after the request peer 0 must still be in the round's scene.
    peers.RunFor(6.5);
    EXPECT_EQ(peers.SceneOf(0), "Game");
  }
  ASSERT_TRUE(peers.RunUntil([&] { return peers.SceneOf(0) == "MainScene"; }, 60));
  peers.RunFor(0.5);
  // The fallback differs from the expected value, so a key that is absent fails here too.
  EXPECT_EQ(peers.In(0, [] { return PlayerPrefs::GetString("ChatTxt", "?"); }), "");
  EXPECT_FALSE(peers.In(0, [] { return Room::InRoom(); }));
}

TEST(PauseMenuInTheRound, ExitLeavesTheRoomBeforeTheLobbyLoadsSoNoAvatarStaysBehind) {
  GamePeers peers;
  peers.RunFor(1);
  ASSERT_TRUE(peers.Click(0, "FindMatchButton"));
  peers.RunFor(0.5);
  ASSERT_TRUE(peers.Click(1, "FindMatchButton"));
  ASSERT_TRUE(peers.RunUntilAll([](int) { return SceneManager::GetActiveScene().name == "Game"; }, 20));
  ASSERT_TRUE(peers.RunUntil([&] { return peers.In(1, [] { return Object::Find("Ann") != nullptr; }); }, 15));

  // The pause button stands for Escape; the exit is on the menu it opens.
  peers.In(0, [] { TouchControls::Scripted().Tap(KeyCode::Escape); });
  peers.RunFor(0.1);
  ASSERT_TRUE(peers.Click(0, "HUD/PauseMenu/Card/ExitButton"));
  EXPECT_EQ(peers.In(0, [] { return PlayerPrefs::GetInt("ScaredExit"); }), 1);
  peers.RunFor(6.8);
  EXPECT_TRUE(peers.In(0, [] { return Room::InRoom(); }));
  EXPECT_EQ(peers.SceneOf(0), "Game");
  ASSERT_TRUE(peers.RunUntil([&] { return peers.SceneOf(0) == "MainScene"; }, 1));
  EXPECT_FALSE(peers.In(0, [] { return Room::InRoom(); }));
  peers.RunFor(1);
  EXPECT_EQ(peers.In(1, [] { return Room::PlayerCount(); }), 1);
  EXPECT_EQ(peers.In(1, [] { return Object::Find("Ann"); }), nullptr);
}

TEST(LevelSelectScene, ReachedFromTheLobbyItLocksTheLevelsBeyondTheStoredProgress) {
  sim::GameSimSettings s;
  s.peers = 1;
  s.setUpPeer = [](int) {
    PlayerPrefs::SetString("Nickname", "Ann");
    PlayerPrefs::SetInt("LevelPassed", 3);
  };
  sim::GameSim sim(s);
  sim.RunFor(0.5);
  sim.In(0, [] {
    EXPECT_EQ(World::Current().content().FindScene(1)->name, "MainScene");
    EXPECT_EQ(World::Current().content().FindScene(SceneManager::sceneCountInBuildSettings() - 1)->name,
              "LevelSelect");
    Object::Find("Canvas/MainMenu/LevelsButton")->GetComponent<Button>()->Click();
  });
  sim.RunFor(0.1);
  ASSERT_EQ(sim.SceneOf(0), "LevelSelect");
  sim.In(0, [] {
    LevelManagerLock& lock = *FindObjectOfType<LevelManagerLock>();
    const auto interactable = [&](int n) { return lock.Level(n)->interactable(); };
    EXPECT_TRUE(interactable(1));
    EXPECT_TRUE(interactable(3));
    EXPECT_FALSE(interactable(4));
    EXPECT_FALSE(interactable(80));
    // Twenty levels a page: the first page shows, the next one turns up with its button.
    EXPECT_TRUE(lock.Level(20)->object().activeInHierarchy());
    EXPECT_FALSE(lock.Level(21)->object().activeInHierarchy());
    Object::Find("Canvas/Levels/NextPageButton")->GetComponent<Button>()->Click();
    EXPECT_FALSE(lock.Level(1)->object().activeInHierarchy());
    EXPECT_TRUE(lock.Level(21)->object().activeInHierarchy());
    EXPECT_EQ(Object::Find("Canvas/Levels/PageText")->GetComponent<Text>()->text, "PAGE 2/4");
    EXPECT_TRUE(Cursor::visible());
    Object::Find("Canvas/BackButton")->GetComponent<Button>()->Click();
  });
  sim.RunFor(0.1);
  EXPECT_EQ(sim.SceneOf(0), "MainScene");
}

}  // namespace
}  // namespace scramble::testing
