#pragma once
/// The chat pieces the scenes carry: the chat panel (`MultiplayerChat`) with its log, input
/// field, send button, touch button bound to Return and hint; the chat switch
/// (`m_Chat_Active`) with its two markers; and the overlay chat (`RoomChat`, view 1).
///
/// Object names a player or a bot operates: "ChatPanel", "ChatInput", "ChatSendButton",
/// "ChatTouchButton", "ChatLog", "ChatHint"; "ChatSwitch" with "ChatOn" (shown while the chat is
/// on; its click switches it off) and "ChatOff"; "RoomChat".

#include "platform/engine.h"

namespace scramble {
class MultiplayerChat;
class RoomChat;
class m_Chat_Active;
}  // namespace scramble

namespace scramble::content {

/// The chat panel's scene view in every scene that has one.
inline constexpr int kChatPanelViewId = 3;

struct ChatPanelSettings {
  /// The room keeps lines sent by key or button for players who join later.
  bool bufferedMsgs = false;
  float sendMsgCooldown = 5;
};

/// A chat panel as a child of `parent`.
MultiplayerChat& AddChatPanel(Object& parent, const ChatPanelSettings& settings);

/// The on/off switch of `panel`, as a child of `parent`.
m_Chat_Active& AddChatSwitch(Object& parent, MultiplayerChat& panel);

/// The overlay chat, a root object of the scene.
RoomChat& AddOverlayChat();

}  // namespace scramble::content
