// The overlay chat on several peers: typing with T and Return, what is drawn and for how long,
// the eight newest lines, and who a line names.

#include "ChatPeers.h"

#include <gmock/gmock.h>

#include <algorithm>

namespace scramble::testing {
namespace {

using ::testing::ElementsAre;

class RoomChatTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_NO_FATAL_FAILURE(peers.Meet(2)); }

  /// Presses T, types `text` one character per frame and presses Return, as the interface
  /// hands the keys out.
  void Type(int i, const std::string& text) {
    peers.In(i, [] { TouchControls::Scripted().Tap(KeyCode::T); });
    peers.Frame();
    peers.Frame();
    ASSERT_TRUE(peers.Overlay(i).isChatting);
    peers.In(i, [&] { GuiInput::Type(text); });
    while (peers.In(i, [] { return GuiInput::pending(); }) > 0) peers.Frame();
    // Return reaches the interface and the touch controls in the same frame, as on a keyboard.
    peers.In(i, [] {
      GuiInput::KeyDown(KeyCode::Return);
      TouchControls::Scripted().Tap(KeyCode::Return);
    });
    peers.Frame();
    peers.Frame();
  }

  /// The texts of the labels peer i drew in its latest interface pass, top to bottom.
  std::vector<std::string> Drawn(int i) {
    return peers.In(i, [] {
      std::vector<std::pair<float, std::string>> labels;
      for (const GuiCall& call : GUI::Calls()) {
        if (call.kind == GuiCall::Kind::Label) labels.emplace_back(call.rect.y, call.text);
      }
      std::sort(labels.begin(), labels.end());
      std::vector<std::string> texts;
      for (auto& [y, text] : labels) texts.push_back(text);
      return texts;
    });
  }

  ChatPeers peers{{.peers = 2}};
};

TEST_F(RoomChatTest, TypedLinesShowOnEveryPeerUnderTheSendersNickname) {
  EXPECT_THAT(Drawn(1), ElementsAre("Press 'T' to chat"));
  ASSERT_NO_FATAL_FAILURE(Type(0, "gg"));
  peers.RunFor(0.5);
  EXPECT_FALSE(peers.Overlay(0).isChatting);
  for (int i = 0; i < 2; ++i) EXPECT_THAT(Drawn(i), ElementsAre("Player0: gg", "Press 'T' to chat"));
}

TEST_F(RoomChatTest, WhileTypingTheFieldIsDrawnFocusedAndTheAvatarHasNoSteering) {
  peers.In(1, [] { TouchControls::Scripted().Tap(KeyCode::T); });
  peers.RunFor(0.1);
  peers.In(1, [] { GuiInput::Type("hi"); });
  peers.RunFor(0.1);
  peers.In(1, [] {
    const GuiCall* field = nullptr;
    for (const GuiCall& call : GUI::Calls()) {
      if (call.kind == GuiCall::Kind::TextField) field = &call;
    }
    ASSERT_NE(field, nullptr);
    EXPECT_EQ(field->controlName, "ChatField");
    EXPECT_TRUE(field->focused);
    EXPECT_EQ(field->text, "hi");
    EXPECT_EQ(field->maxLength, 60);
    EXPECT_EQ(field->style.alignment, TextAnchor::MiddleLeft);
    EXPECT_TRUE(chat::AnyChatTyping());
  });
  EXPECT_FALSE(peers.In(0, [] { return chat::AnyChatTyping(); }));
}

TEST_F(RoomChatTest, ALineShowsFor15SecondsUnlessThePlayerIsTyping) {
  ASSERT_NO_FATAL_FAILURE(Type(0, "hey"));
  peers.RunFor(0.2);
  peers.RunFor(14);
  EXPECT_THAT(Drawn(1), ElementsAre("Player0: hey", "Press 'T' to chat"));
  peers.RunFor(1.2);
  EXPECT_THAT(Drawn(1), ElementsAre("Press 'T' to chat"));
  // Typing shows every kept line again.
  peers.In(1, [] { TouchControls::Scripted().Tap(KeyCode::T); });
  peers.RunFor(0.1);
  EXPECT_THAT(Drawn(1), ElementsAre("Player0: hey", "Say:"));
}

TEST_F(RoomChatTest, TheNinthLineRemovesTheOldest) {
  for (int n = 1; n <= 9; ++n) {
    peers.In(0, [&] {
      Object::Find("RoomChat")->GetComponent<NetView>()->RPC(
          "SendChat", RpcTarget::All, {Value(Room::LocalPlayer()), Value("line " + std::to_string(n))});
    });
    peers.Frame();
  }
  peers.RunFor(0.5);
  const std::vector<ChatMessage>& kept = peers.Overlay(1).chatMessages;
  ASSERT_EQ(kept.size(), 8u);
  EXPECT_EQ(kept.front().message, "line 9");
  EXPECT_EQ(kept.back().message, "line 2");
  const std::vector<std::string> drawn = Drawn(1);
  ASSERT_EQ(drawn.size(), 9u);
  EXPECT_EQ(drawn.front(), "Player0: line 2");  // the oldest kept is drawn highest
}

TEST_F(RoomChatTest, ALineNamesTheRealSenderAndIsCutTo60CharactersOnArrival) {
  peers.In(1, [] {
    const PlayerHandle someoneElse = Room::PlayerList().front();
    Object::Find("RoomChat")->GetComponent<NetView>()->RPC(
        "SendChat", RpcTarget::All, {Value(someoneElse), Value(std::string(100, 'z'))});
  });
  peers.RunFor(0.5);
  for (int i = 0; i < 2; ++i) {
    const std::vector<ChatMessage>& kept = peers.Overlay(i).chatMessages;
    ASSERT_EQ(kept.size(), 1u);
    EXPECT_EQ(kept[0].sender, "Player1");
    EXPECT_EQ(kept[0].message, std::string(60, 'z'));
  }
}

TEST_F(RoomChatTest, ReturnAndTBelongToWhicheverChatHasTheFocus) {
  // T typed into the panel's field is text: the overlay does not start typing.
  peers.PressReturn(0);
  ASSERT_TRUE(peers.FieldShown(0));
  peers.In(0, [] { TouchControls::Scripted().Tap(KeyCode::T); });
  peers.RunFor(0.1);
  EXPECT_FALSE(peers.Overlay(0).isChatting);
  peers.In(0, [&] { peers.Field(0).DeactivateInputField(); });
  peers.RunFor(6);

  // Return while the overlay types sends the overlay's line and leaves the panel closed.
  ASSERT_NO_FATAL_FAILURE(Type(0, "x"));
  EXPECT_FALSE(peers.FieldShown(0));
  peers.In(0, [] { TouchControls::Scripted().Tap(KeyCode::Return); });
  peers.Frame();
  EXPECT_TRUE(peers.FieldShown(0));  // and once the overlay is idle, Return is the panel's again
}

}  // namespace
}  // namespace scramble::testing
