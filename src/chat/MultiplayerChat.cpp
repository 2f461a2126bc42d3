/*
 * Runs the match chat panel: Update turns Return or a button click into either opening the field
 * or sending its text, and the RPC brings the line back to each receiver, which formats it and
 * appends it to the log. Log changes go through SetLog, which trims and shows them, while the
 * callers write the preference. RestoreLog has to run before the first append, or the saved
 * conversation would be overwritten.
 */
#include "chat/MultiplayerChat.h"

#include "chat/ChatText.h"
#include "platform/utf8.h"
#include "chat/RoomChat.h"
#include "platform/app.h"
#include "platform/prefs.h"
#include "platform/touch.h"
#include "platform/ui.h"

namespace scramble {

const MethodTable* MultiplayerChat::Methods() const {
  static const MethodTable table = MethodTable::Of<MultiplayerChat>()
                                       .Invokable("EnableButton", &MultiplayerChat::EnableButton)
                                       .Rpc("SendChatMessage", &MultiplayerChat::SendChatMessage);
  return &table;
}

void MultiplayerChat::Start() {
  if (Text* hint = enterMsgTxt.get()) defEnterMsgTxtCol = hint->color;
  // Sets the last opening one full cooldown back, so the field can open at once.
  lastTimeMsg = -sendMsgCooldown;
  if (Button* first = GetComponentInChildren<Button>(true)) enterBtn = first;
  pView = GetComponent<NetView>();
  RestoreLog();
}

void MultiplayerChat::RestoreLog() {
  // Start and the first received line both call this; a second load would be needless, as log_ is
  // by then the newer copy.
  if (restored_) return;
  restored_ = true;
  SetLog(PlayerPrefs::GetString(kLogKey, ""));
}

bool MultiplayerChat::FieldShown() const {
  const InputField* field = enterMsgField.get();
  return field && field->object().activeInHierarchy();
}

std::string MultiplayerChat::TakeFieldText() const {
  const InputField* field = enterMsgField.get();
  if (!field) return "";
  // Cut before the blank test, so a text whose first 255 characters are blank counts as empty.
  std::string text(utf8::Prefix(field->text(), kMaxMessageLength));
  return utf8::IsBlank(text) ? "" : text;
}

void MultiplayerChat::Send(const std::string& text, RpcTarget target) {
  if (text.empty() || !pView) return;
  pView->RPC("SendChatMessage", target, {Value(Room::LocalNickname()), Value(text)});
}

void MultiplayerChat::Update() {
  if (!pView) return;
  // Sampled before the key is handled: a field opened further down in this frame is not closed by
  // the focus check at the end, which uses this value.
  const bool open = FieldShown();
  chatOpen.set(open);

  // While the overlay chat has the keyboard, the Return key is its own.
  const bool returnKey = TouchControls::GetKeyDown(KeyCode::Return) && !chat::OverlayChatTyping();
  if (returnKey || enterBtnPressed) {
    // Cleared even if the cooldown then refuses to open the field, so a click is dropped and not
    // saved up.
    enterBtnPressed = false;
    if (open) {
      Send(TakeFieldText(), bufferedMsgs ? RpcTarget::AllBuffered : RpcTarget::All);
      // The line is on its way: the field must not send it a second time when it closes.
      if (InputField* field = enterMsgField.get()) field->SetText("");
    } else if (Time::time() - lastTimeMsg >= sendMsgCooldown) {
      if (TouchButton* touch = touchBtn.get()) {
        touch->object().SetActive(false);
        // EnableButton undoes both the hidden touch button and the wait hint, so each branch
        // schedules it in case the other widget is absent.
        Invoke("EnableButton", sendMsgCooldown);
      }
      if (Text* hint = enterMsgTxt.get()) {
        hint->text = kWaitHint;
        hint->color = nicknameCol;
        Invoke("EnableButton", sendMsgCooldown);
      }
      lastTimeMsg = Time::time();
      if (InputField* field = enterMsgField.get()) {
        field->object().SetActive(true);
        field->Select();
      }
    }
  }

  InputField* field = enterMsgField.get();
  // After Return has sent the text the field is empty, so Send returns early here and the line
  // goes out once.
  if (open && field && !field->isFocused()) {
    Send(TakeFieldText(), RpcTarget::All);
    field->object().SetActive(false);
    field->SetText("");
  }
}

// Update no longer runs on a disabled panel, so the shared flag would otherwise stay true and keep
// AnyChatTyping reporting typing.
void MultiplayerChat::OnDisable() { chatOpen.set(false); }

void MultiplayerChat::SendChatMessage(std::string nickname, std::string msg, const CallInfo& info) {
  // The room service names the sender; what a peer claims in the message is not shown.
  const std::string sender = info.sender ? Room::Nickname(info.sender) : nickname;
  const std::string shownName = chat::CleanLine(sender);
  // Cleaned first and cut second, so dropped control characters do not use up the length limit.
  const std::string shownMsg = std::string(utf8::Prefix(chat::CleanLine(msg), kMaxMessageLength));

  // The leading line feed is what KeepNewestLines counts as the start of a line.
  std::string line = "\n<color=#" + RichText::ToHtmlRGB(nicknameCol) + ">" +
                     RichText::Plain(shownName) + ": </color>";
  Color textColor{1, 1, 1, 1};
  if (!textColors.empty()) {
    textColor = textColors[Random::Range(0, static_cast<int>(textColors.size()))];
  } else {
    Debug::LogError("MultiplayerChat: textColors is empty; give the panel at least one colour.");
  }
  line += "<color=#" + RichText::ToHtmlRGB(textColor) + ">" + RichText::Plain(shownMsg) + "</color>";
  // A line can arrive before Start; loading the saved log first keeps the write below from
  // replacing it with this line alone.
  RestoreLog();
  SetLog(log_ + line);
  PlayerPrefs::SetString(kLogKey, log_);
}

void MultiplayerChat::SetLog(std::string log) {
  log_ = chat::KeepNewestLines(std::move(log), kMaxLogLines);
  if (Text* label = msgsTxt.get()) label->text = log_;
}

void MultiplayerChat::ClearLog() {
  // Marks the log as loaded, so a later Start leaves it empty.
  restored_ = true;
  SetLog("");
  PlayerPrefs::SetString(kLogKey, "");
}

void MultiplayerChat::EnterBtn() {
  // Only a flag: the next Update does the opening or sending, on the same path as the Return key.
  enterBtnPressed = true;
  if (Button* button = enterBtn.get()) button->SetInteractable(false);
  Invoke("EnableButton", sendMsgCooldown);
}

void MultiplayerChat::EnableButton() {
  if (Button* button = enterBtn.get()) button->SetInteractable(true);
  if (TouchButton* touch = touchBtn.get()) touch->object().SetActive(true);
  if (Text* hint = enterMsgTxt.get()) {
    hint->text = kReadyHint;
    hint->color = defEnterMsgTxtCol;
  }
}

}  // namespace scramble
