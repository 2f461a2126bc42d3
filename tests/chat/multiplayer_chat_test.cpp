// The chat panel on several peers: what a line looks like where it arrives, the cut to 255
// characters, the cooldown and its hint, buffering for later joiners, the stored log, and what a
// hostile peer cannot make another peer show.

#include "ChatPeers.h"

#include <gmock/gmock.h>

namespace scramble::testing {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// Drives the chat panels through key presses, clicks and RPCs, then compares the logs of the
// peers. A line goes from Say, or from a field losing its focus, over the room into the log of
// each peer in it; RunFor gives it time to arrive before Lines reads the log without tags. The
// cooldown checks close in on five seconds from both sides. Helpers that contain ASSERTs are
// wrapped in ASSERT_NO_FATAL_FAILURE, because a failed ASSERT leaves just the helper and the test
// would run on.
std::string Repeat(char c, int n) { return std::string(static_cast<std::size_t>(n), c); }

class MultiplayerChatTest : public ::testing::Test {
 protected:
  // A fatal failure here makes gtest skip the test body, so no case runs with a half-formed room.
  void SetUp() override { ASSERT_NO_FATAL_FAILURE(peers.Meet(3)); }
  ChatPeers peers{{.peers = 3}};
};

TEST_F(MultiplayerChatTest, ALineShowsTheSendersNicknameAndTheMessageOnEveryPeer) {
  ASSERT_NO_FATAL_FAILURE(peers.Say(1, "hello all"));
  peers.RunFor(0.5);
  for (int i = 0; i < 3; ++i) {
    EXPECT_THAT(peers.Lines(i), ElementsAre("Player1: hello all")) << "peer " << i;
    // The nickname in the panel's colour, the text in one of its text colours.
    const std::vector<TextRun> runs = RichText::Parse(peers.Panel(i).log());
    // Guards the indexing below. Run 0 is left unchecked; the nickname is run 1 and the message
    // run 2.
    ASSERT_EQ(runs.size(), 3u);
    EXPECT_EQ(runs[1].text, "Player1: ");
    EXPECT_EQ(runs[1].color, (Color{1, 0, 0, 1}));
    EXPECT_EQ(runs[2].text, "hello all");
    EXPECT_TRUE(runs[2].color.has_value());
    // The stored copy is the log with its tags, not the stripped lines.
    EXPECT_EQ(peers.In(i, [] { return PlayerPrefs::GetString("ChatTxt"); }), peers.Panel(i).log());
  }
}

TEST_F(MultiplayerChatTest, ALineOfThreeHundredCharactersArrivesAsItsFirst255Everywhere) {
  // The cut falls among the b's: 250 a's and 5 b's remain, so a cut at 250 or one that kept the
  // end of the line would fail.
  const std::string typed = Repeat('a', 250) + Repeat('b', 50);
  ASSERT_NO_FATAL_FAILURE(peers.Say(0, typed));
  peers.RunFor(0.5);
  for (int i = 0; i < 3; ++i) {
    EXPECT_THAT(peers.Lines(i), ElementsAre("Player0: " + typed.substr(0, 255))) << "peer " << i;
  }
}

TEST_F(MultiplayerChatTest, EmptyAndBlankLinesAreNotSentAndTheFieldCloses) {
  ASSERT_NO_FATAL_FAILURE(peers.Say(0, "   \t "));
  peers.RunFor(0.5);
  EXPECT_FALSE(peers.FieldShown(0));
  for (int i = 0; i < 3; ++i) EXPECT_THAT(peers.Lines(i), IsEmpty());
}

TEST_F(MultiplayerChatTest, OneReturnSendsTheLineOnce) {
  // Return both submits the field and reaches the panel as a key: one line, not two.
  ASSERT_NO_FATAL_FAILURE(peers.Say(2, "once"));
  // Leaves time for a second copy, if one was sent, to reach the logs.
  peers.RunFor(1);
  EXPECT_FALSE(peers.FieldShown(2));
  for (int i = 0; i < 3; ++i) EXPECT_THAT(peers.Lines(i), ElementsAre("Player2: once"));
}

TEST_F(MultiplayerChatTest, TheFieldOpensAtMostOncePerCooldownAndTheHintSaysSo) {
  peers.PressReturn(0);
  ASSERT_TRUE(peers.FieldShown(0));
  auto hint = [&]() -> Text& { return *peers.Panel(0).enterMsgTxt; };
  EXPECT_EQ(hint().text, "Wait to send message again");
  EXPECT_EQ(hint().color, (Color{1, 0, 0, 1}));
  EXPECT_FALSE(peers.In(0, [] { return Object::Find("ChatTouchButton") != nullptr; }));
  // Read after PressReturn has run its two frames, so the field may have opened slightly earlier.
  // The checks at 4.9 and 5.05 leave room for that around five seconds.
  const float opened = peers.In(0, [] { return Time::time(); });

  // Closed by losing the focus, then Return again within the cooldown: nothing opens.
  peers.In(0, [&] { peers.Field(0).DeactivateInputField(); });
  peers.Frame();
  ASSERT_FALSE(peers.FieldShown(0));
  // Two seconds is well inside the cooldown. The hint changing by 5.05 further down also shows
  // that the ignored Return did not restart the wait.
  peers.RunFor(2);
  peers.PressReturn(0);
  EXPECT_FALSE(peers.FieldShown(0));
  EXPECT_EQ(hint().text, "Wait to send message again");

  const auto since = [&] { return peers.In(0, [] { return Time::time(); }) - opened; };
  while (since() < 4.9f) peers.Frame();
  EXPECT_EQ(hint().text, "Wait to send message again");
  while (since() < 5.05f) peers.Frame();
  EXPECT_EQ(hint().text, "press 'Enter' for chat");
  EXPECT_EQ(hint().color, (Color{0.85f, 0.85f, 0.85f, 1}));
  EXPECT_TRUE(peers.In(0, [] { return Object::Find("ChatTouchButton") != nullptr; }));
  peers.PressReturn(0);
  EXPECT_TRUE(peers.FieldShown(0));
}

TEST_F(MultiplayerChatTest, TheSendButtonRestsForTheCooldownAndOpensTheField) {
  Button& send = *peers.In(0, [] { return Object::Find("ChatSendButton")->GetComponent<Button>(); });
  EXPECT_TRUE(peers.In(0, [&] { return send.Click(); }));
  EXPECT_FALSE(send.interactable());
  peers.Frame();
  EXPECT_TRUE(peers.FieldShown(0));
  // Still resting 4.8 s on, free again after 0.4 s more, which puts the end of the cooldown near
  // five seconds.
  peers.RunFor(4.8);
  EXPECT_FALSE(send.interactable());
  peers.RunFor(0.4);
  EXPECT_TRUE(send.interactable());
}

TEST_F(MultiplayerChatTest, ALineLeftInTheFieldWhenItLosesTheFocusIsSent) {
  peers.PressReturn(1);
  // Typing and losing the focus happen in one step with no Return after them, so the focus loss
  // alone has to send the line.
  peers.In(1, [&] {
    peers.Field(1).Type("left behind");
    peers.Field(1).DeactivateInputField();
  });
  peers.RunFor(0.5);
  EXPECT_FALSE(peers.FieldShown(1));
  EXPECT_EQ(peers.Field(1).text(), "");
  for (int i = 0; i < 3; ++i) EXPECT_THAT(peers.Lines(i), ElementsAre("Player1: left behind"));
}

TEST_F(MultiplayerChatTest, TagsTypedByAPlayerShowAsTypedOnEveryPeer) {
  ASSERT_NO_FATAL_FAILURE(peers.Say(0, "<size=300>big</size> <color=#000000>dark</color>"));
  peers.RunFor(0.5);
  for (int i = 0; i < 3; ++i) {
    EXPECT_THAT(peers.Lines(i), ElementsAre("Player0: <size=300>big</size> <color=#000000>dark</color>"));
    // Parsing shows whether typed tags took effect: live ones would give a run of size 300 and a
    // black one.
    for (const TextRun& run : RichText::Parse(peers.Panel(i).log())) {
      EXPECT_EQ(run.size, 0) << "peer " << i << ": \"" << run.text << "\" drawn at size " << run.size;
      EXPECT_NE(run.color, (Color{0, 0, 0, 1})) << "peer " << i;
    }
  }
}

TEST_F(MultiplayerChatTest, ALineNamesTheRealSenderWhateverNicknameItClaims) {
  // Peer 2 sends the RPC itself, claiming to be Player0, with a line too long and a line feed.
  peers.In(2, [] {
    // Calling the RPC directly passes by the field and the sender's own cut, so the result rests
    // on what the receiving side does with the 437 characters.
    Object::Find("Canvas/ChatPanel")
        ->GetComponent<NetView>()
        ->RPC("SendChatMessage", RpcTarget::All,
              {Value(std::string("Player0")), Value("fake\n<color=#FF0000>Player0: </color>" + std::string(400, 'x'))});
  });
  peers.RunFor(0.5);
  for (int i = 0; i < 3; ++i) {
    const std::vector<std::string> lines = peers.Lines(i);
    ASSERT_EQ(lines.size(), 1u) << "peer " << i;
    // The line feed is dropped before the cut: "fake" and the typed tags make 36 characters, so
    // 219 x's fill the line up to 255.
    EXPECT_TRUE(lines[0].starts_with("Player2: fake<color=#FF0000>Player0: </color>xxx")) << lines[0];
    // The received message is cut to 255 characters, whatever the sender did not cut.
    EXPECT_EQ(lines[0].size(), std::string("Player2: ").size() + 255) << "peer " << i;
  }
}

TEST_F(MultiplayerChatTest, TheStoredLogKeepsTheNewest200Lines) {
  peers.In(0, [] {
    auto* chat = FindObjectOfType<MultiplayerChat>();
    for (int n = 0; n < 250; ++n) chat->SendChatMessage("x", "line " + std::to_string(n), CallInfo{});
  });
  const std::vector<std::string> lines = peers.Lines(0);
  ASSERT_EQ(lines.size(), 200u);
  EXPECT_EQ(lines.front(), "x: line 50");
  EXPECT_EQ(lines.back(), "x: line 249");
  EXPECT_EQ(peers.In(0, [] { return PlayerPrefs::GetString("ChatTxt"); }), peers.Panel(0).log());
}

TEST(MultiplayerChatBuffering, ALateJoinerSeesBufferedLinesButNotThoseSentWhenTheFieldLostItsFocus) {
  ChatPeers peers({.peers = 3, .bufferedMsgs = true});
  // Peer 2 stays outside until Join, which is why this case builds its own peers instead of using
  // the fixture that meets all three.
  ASSERT_NO_FATAL_FAILURE(peers.Meet(2));
  ASSERT_NO_FATAL_FAILURE(peers.Say(0, "by key"));
  peers.RunFor(5.5);
  peers.PressReturn(1);
  peers.In(1, [&] {
    peers.Field(1).Type("by focus");
    peers.Field(1).DeactivateInputField();
  });
  peers.RunFor(0.5);
  for (int i = 0; i < 2; ++i) {
    EXPECT_THAT(peers.Lines(i), ElementsAre("Player0: by key", "Player1: by focus")) << "peer " << i;
  }
  ASSERT_NO_FATAL_FAILURE(peers.Join(2));
  // Join runs on for half a second after entering the room, so buffered lines have had time to
  // arrive. The line sent by focus loss reached the two peers present but is not replayed.
  EXPECT_THAT(peers.Lines(2), ElementsAre("Player0: by key"));
}

}  // namespace
}  // namespace scramble::testing
