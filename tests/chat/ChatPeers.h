#pragma once
// Peers of the real game on one in-process room server, in a small scene "ChatRoom" that
// carries the game's chat pieces as the scenes place them: a chat panel (buffered or not), its
// switch and the overlay chat. `Meet(n)` brings the first n peers into one room.

#include "chat/MultiplayerChat.h"
#include "chat/RoomChat.h"
#include "chat/m_Chat_Active.h"
#include "content/ChatContent.h"
#include "platform/app.h"
#include "platform/engine.h"
#include "platform/prefs.h"
#include "platform/room.h"
#include "platform/touch.h"
#include "platform/ui.h"
#include "sim/GameSim.h"
#include "support/MeetInRoom.h"

#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace scramble::testing {

struct ChatPeersSettings {
  int peers = 3;
  bool bufferedMsgs = false;
};

/// The chat suite's helpers on the one multi-peer harness.
class ChatPeers : public sim::GameSim {
 public:
  explicit ChatPeers(ChatPeersSettings settings = {}) : GameSim(SimSettings(settings)) {}

  /// The first `n` peers meet in one room ("Player0", "Player1", ...).
  void Meet(int n) {
    RoomMeeting meeting;
    meeting.modes = ByteArray{0, 0, 0, 0, 0};
    for (int i = 0; i < n; ++i) meeting_.push_back(i);
    MeetInRoom(*this, n, meeting);
  }
  /// Peer `i` joins the room the others are in.
  void Join(int i) {
    In(i, [&] {
      Room::SetLocalNickname("Player" + std::to_string(i));
      Room::ConnectUsingSettings(Room::StoredSettings());
    });
    ASSERT_TRUE(RunUntilAll([](int) { return Room::IsConnectedAndReady(); }, 10, {i}));
    In(i, [] { Room::JoinLobby(); });
    ASSERT_TRUE(RunUntilAll([](int) { return Room::InLobby(); }, 10, {i}));
    In(i, [] { Room::JoinRandomRoom(); });
    ASSERT_TRUE(RunUntilAll([](int) { return Room::InRoom(); }, 10, {i}));
    RunFor(0.5);
  }

  MultiplayerChat& Panel(int i) { return *In(i, [] { return FindObjectOfType<MultiplayerChat>(); }); }
  RoomChat& Overlay(int i) { return *In(i, [] { return FindObjectOfType<RoomChat>(); }); }
  InputField& Field(int i) { return *Panel(i).enterMsgField; }
  bool FieldShown(int i) { return Field(i).object().activeInHierarchy(); }

  /// Presses Return on peer i (through the touch controls): down in the next frame, up in the
  /// one after.
  void PressReturn(int i) {
    In(i, [] { TouchControls::Scripted().Tap(KeyCode::Return); });
    Frame();
    Frame();
  }
  /// Opens the field, types `text`, presses Return (the field submits and the key goes down).
  void Say(int i, const std::string& text) {
    if (!FieldShown(i)) PressReturn(i);
    ASSERT_TRUE(FieldShown(i)) << "peer " << i << "'s chat field did not open";
    In(i, [&] {
      Field(i).SetText(text);
      Field(i).Submit();
    });
    PressReturn(i);
  }

  /// The log of peer i as its lines read, without tags.
  std::vector<std::string> Lines(int i) {
    const std::string shown = RichText::Strip(Panel(i).log());
    std::vector<std::string> lines;
    std::stringstream in(shown);
    std::string line;
    while (std::getline(in, line)) {
      if (!line.empty()) lines.push_back(line);
    }
    return lines;
  }

  /// "Every peer" of a meeting: those in it, not those that join later.
  bool RunUntilAll(const std::function<bool(int)>& done, double seconds, std::vector<int> peers = {}) {
    return GameSim::RunUntilAll(done, seconds, peers.empty() ? meeting_ : std::move(peers));
  }

 private:
  std::vector<int> meeting_;

  static sim::GameSimSettings SimSettings(const ChatPeersSettings& s) {
    sim::GameSimSettings settings;
    settings.peers = s.peers;
    settings.seed = 5;
    auto c = std::make_shared<Content>();
    const bool buffered = s.bufferedMsgs;
    c->AddScene("ChatRoom", [buffered] {
      Object& canvas = Object::Create("Canvas");
      MultiplayerChat& panel = content::AddChatPanel(canvas, {.bufferedMsgs = buffered});
      content::AddChatSwitch(canvas, panel);
      content::AddOverlayChat();
    });
    c->AddScene("MainScene", [] {});
    settings.content = c;
    settings.startScene = "ChatRoom";
    return settings;
  }

};

}  // namespace scramble::testing
