/*
 * Builds the chat objects and connects them, leaving the behaviour to the chat components. The
 * panel builder creates the log, input field, buttons and hint as children and stores references
 * to them in the chat component it returns. The switch builder needs that finished panel, since it
 * keeps the panel's object to turn on and off. The overlay chat is independent of both and has its
 * own network view.
 */
#include "content/ChatContent.h"

#include "chat/MultiplayerChat.h"
#include "chat/RoomChat.h"
#include "chat/m_Chat_Active.h"
#include "content/UiKit.h"
#include "platform/room.h"
#include "platform/touch.h"
#include "platform/ui.h"

namespace scramble::content {

namespace {

// Returns the button rather than its object, so the caller can attach the click listener and reach
// the object for placing.
Button& ChatButton(Object& parent, std::string name, std::string caption) {
  Object& o = Object::Create(std::move(name), &parent);
  o.AddComponent<Image>().color = Color{0.96f, 0.96f, 0.98f, 0.92f};
  Label(o, "Text", std::move(caption), 18).color = Color{0.1f, 0.1f, 0.15f, 1};
  return o.AddComponent<Button>();
}

}  // namespace

MultiplayerChat& AddChatPanel(Object& parent, const ChatPanelSettings& settings) {
  // Bottom-left: the log over the field where a line is typed.
  Object& panel = Object::Create("ChatPanel", &parent);
  panel.AddComponent<Image>().color = Color{0.02f, 0.03f, 0.08f, 0.55f};
  Place(panel, kBottomLeft, {400, 220}, {16, -36});
  // A fixed ID, because each client builds its own panel and the copies must match across the
  // network. It has to differ from the overlay chat's view.
  panel.AddComponent<NetView>().SetViewID(kChatPanelViewId);
  auto& chat = panel.AddComponent<MultiplayerChat>();
  chat.bufferedMsgs = settings.bufferedMsgs;
  chat.sendMsgCooldown = settings.sendMsgCooldown;
  chat.nicknameCol = Color{1, 0, 0, 1};
  chat.textColors = {Color{1, 1, 1, 1}, Color{1, 0.92f, 0.016f, 1}, Color{0.4f, 1, 0.4f, 1},
                     Color{0.4f, 0.8f, 1, 1}, Color{1, 0.6f, 0.2f, 1}};

  // The send button comes first among the panel's buttons: the panel takes the first it finds.
  Button& send = ChatButton(panel, "ChatSendButton", "SEND");
  send.onClick.AddListener(chat, &MultiplayerChat::EnterBtn);
  Place(send.object(), kBottomRight, {86, 38}, {-10, -50});

  Object& log = Object::Create("ChatLog", &panel);
  auto& logText = log.AddComponent<Text>();
  logText.fontSize = 16;
  logText.color = Color{1, 1, 1, 1};
  logText.alignment = TextAnchor::LowerLeft;
  chat.msgsTxt = logText;
  // The log keeps to its box: the newest lines show, the oldest scroll away.
  Place(log, kTopLeft, {380, 120}, {10, 8}).showLatestLines = true;

  Object& input = Object::Create("ChatInput", &panel);
  auto& field = input.AddComponent<InputField>();
  // The field stops at the same length constant the chat declares, so the two limits can't drift
  // apart.
  field.SetCharacterLimit(static_cast<int>(MultiplayerChat::kMaxMessageLength));
  // The rows are fitted by hand: in a panel 220 high the log ends at 128, this row spans 132 to
  // 170 and the hint's row 176 to 210. Across, the field ends at 294 and the send button starts at
  // 304. Changing one size means checking its neighbours.
  Place(input, kBottomLeft, {284, 38}, {10, -50});
  // Starts hidden, while the hint below it is visible from the start.
  input.SetActive(false);
  chat.enterMsgField = field;

  Object& touch = Object::Create("ChatTouchButton", &panel);
  touch.AddComponent<Image>().color = Color{1, 1, 1, 0.6f};
  touch.AddComponent<TouchButton>().key = KeyCode::Return;
  chat.touchBtn = touch.GetComponent<TouchButton>();
  Place(touch, kBottomRight, {86, 34}, {-10, -10});

  Object& hint = Object::Create("ChatHint", &panel);
  auto& hintText = hint.AddComponent<Text>(MultiplayerChat::kReadyHint);
  hintText.fontSize = 14;
  hintText.color = Color{0.85f, 0.85f, 0.85f, 1};
  hintText.alignment = TextAnchor::MiddleLeft;
  chat.enterMsgTxt = hintText;
  Place(hint, kBottomLeft, {284, 34}, {10, -10});
  return chat;
}

// Both markers are built, but one is active at a time. Each marker names the current state, so its
// click asks for the opposite one: ChatOn calls chatFalse and ChatOff calls chatActive.
m_Chat_Active& AddChatSwitch(Object& parent, MultiplayerChat& panel) {
  // Top-right, beside the pause button's corner.
  Object& o = Object::Create("ChatSwitch", &parent);
  Place(o, kTopRight, {150, 48}, {-96, 16});
  auto& chatSwitch = o.AddComponent<m_Chat_Active>();
  chatSwitch.ChatPannel = panel.object();
  Button& on = ChatButton(o, "ChatOn", "CHAT ON");
  on.onClick.AddListener(chatSwitch, &m_Chat_Active::chatFalse);
  Button& off = ChatButton(o, "ChatOff", "CHAT OFF");
  off.onClick.AddListener(chatSwitch, &m_Chat_Active::chatActive);
  // The panel starts active, so the off marker has to start hidden to agree with it.
  off.object().SetActive(false);
  chatSwitch.chatOn = on.object();
  chatSwitch.chatOff = off.object();
  return chatSwitch;
}

RoomChat& AddOverlayChat() {
  Object& o = Object::Create("RoomChat");
  o.AddComponent<NetView>().SetViewID(RoomChat::kViewId);
  return o.AddComponent<RoomChat>();
}

}  // namespace scramble::content
