#pragma once
/// `RoomChat`: a minimal overlay chat drawn with the immediate-mode interface. T (released)
/// starts typing, Return sends; the eight newest lines show, each for 15 seconds, all of them
/// while the player types. Lines travel as the RPC "SendChat" on the object's view, which the
/// chat numbers 1 when it starts (adding a view if the object has none).
///
/// A received line names the player the room service says sent it and is cut to
/// `kMaxMessageLength` characters of one clean line; the overlay draws text as it stands.

#include "chat/ChatMessage.h"
#include "platform/engine.h"
#include "platform/room.h"

#include <string>
#include <vector>

namespace scramble {

class RoomChat : public Component {
 public:
  static constexpr int kViewId = 1;
  static constexpr std::size_t kMaxMessageLength = 60;
  static constexpr std::size_t kMaxMessages = 8;
  static constexpr float kShowSeconds = 15;
  static constexpr const char* kFieldName = "ChatField";

  bool isChatting = false;
  std::string chatInput;
  /// Newest first, at most `kMaxMessages`.
  std::vector<ChatMessage> chatMessages;

  /// RPC receiver: adds one line. `sender` is who the sender says it is; the line names the
  /// player the room service names.
  void SendChat(PlayerHandle sender, std::string message, const CallInfo& info);

  void Start() override;
  void Update() override;
  void OnGUI() override;
  const MethodTable* Methods() const override;

 private:
  Ref<NetView> view_;
};

namespace chat {
/// Whether an overlay chat of the loaded scenes is being typed in.
bool OverlayChatTyping();
/// Whether the player is typing in any chat (the panel's field or the overlay): the avatar
/// then gets no steering.
bool AnyChatTyping();
}  // namespace chat

}  // namespace scramble
