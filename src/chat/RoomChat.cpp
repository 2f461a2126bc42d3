/*
 * Draws and feeds the overlay chat. Update opens typing on T and runs the line timers down, OnGUI
 * edits the text and sends it on Return, and the SendChat RPC puts each received line at the front
 * of the list that OnGUI draws. A sent line is not added locally; it shows up when the RPC to All
 * is delivered. The two functions at the end tell other code whether a chat is taking the
 * keyboard.
 */
#include "chat/RoomChat.h"

#include "chat/ChatText.h"
#include "platform/utf8.h"
#include "chat/MultiplayerChat.h"
#include "platform/app.h"
#include "platform/touch.h"
#include "platform/ui.h"

namespace scramble {

const MethodTable* RoomChat::Methods() const {
  static const MethodTable table = MethodTable::Of<RoomChat>().Rpc("SendChat", &RoomChat::SendChat);
  return &table;
}

void RoomChat::Start() {
  NetView* view = GetComponent<NetView>();
  if (!view) view = &object().AddComponent<NetView>();
  // The fixed ID gives the view the same identity on each peer, which the RPC needs to find its
  // counterpart.
  view->SetViewID(kViewId);
  view_ = view;
}

void RoomChat::Update() {
  // A T typed into another field (the chat panel's, say) is text, not a command.
  if (TouchControls::GetKeyUp(KeyCode::T) && !isChatting && !EventSystem::focusedInputField()) {
    isChatting = true;
    chatInput.clear();
  }
  const float dt = Time::deltaTime();
  for (ChatMessage& m : chatMessages) {
    if (m.timer > 0) m.timer -= dt;
  }
}

void RoomChat::OnGUI() {
  const float h = static_cast<float>(Screen::height());
  if (isChatting) {
    const GuiEvent& event = GuiEvent::current();
    if (event.type == GuiEventType::KeyDown && event.keyCode == KeyCode::Return) {
      isChatting = false;
      // Spaces are removed only for this test; the text is sent as typed.
      if (!chat::WithoutSpaces(chatInput).empty() && view_) {
        view_->RPC("SendChat", RpcTarget::All, {Value(Room::LocalPlayer()), Value(chatInput)});
      }
      // Emptied before the field is drawn below, which still happens once in this pass.
      chatInput.clear();
    }
    GUI::Label(Rect{5, h - 25, 200, 25}, "Say:");
    GUIStyle style = GUI::skin().box;
    style.alignment = TextAnchor::MiddleLeft;
    GUI::SetNextControlName(kFieldName);
    chatInput = GUI::TextField(Rect{35, h - 27, 400, 22}, chatInput, static_cast<int>(kMaxMessageLength), style);
    GUI::FocusControl(kFieldName);
  } else {
    GUI::Label(Rect{5, h - 25, 200, 25}, "Press 'T' to chat");
  }
  for (std::size_t i = 0; i < chatMessages.size(); ++i) {
    const ChatMessage& m = chatMessages[i];
    // Typing brings expired lines back into view; an expired line keeps its slot in the list.
    if (m.timer > 0 || isChatting) {
      // The newest line sits lowest: at screen height 600 the lines start at 550, 525, 500.
      GUI::Label(Rect{5, h - 50 - 25 * static_cast<float>(i), 500, 25}, m.sender + ": " + m.message);
    }
  }
}

void RoomChat::SendChat(PlayerHandle sender, std::string message, const CallInfo& info) {
  ChatMessage line;
  line.sender = chat::CleanLine(Room::Nickname(info.sender ? info.sender : sender));
  line.message = std::string(utf8::Prefix(chat::CleanLine(message), kMaxMessageLength));
  line.timer = kShowSeconds;
  chatMessages.insert(chatMessages.begin(), std::move(line));
  // One line is added per call, so removing the oldest one is enough to hold the limit.
  if (chatMessages.size() > kMaxMessages) chatMessages.pop_back();
}

namespace chat {

bool OverlayChatTyping() {
  const RoomChat* overlay = FindObjectOfType<RoomChat>();
  // An overlay disabled in the middle of typing does not count, though isChatting is still set.
  return overlay && overlay->isActiveAndEnabled() && overlay->isChatting;
}

bool AnyChatTyping() { return MultiplayerChat::chatOpen.get() || OverlayChatTyping(); }

}  // namespace chat

}  // namespace scramble
