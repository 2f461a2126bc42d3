#pragma once
/// `MultiplayerChat`: the chat panel. It shows the conversation of the current match as one
/// rich-text log, opens its input field on the Return key (or an on-screen touch button bound
/// to it) or its send button, at most once per `sendMsgCooldown` seconds, and sends each line
/// as the RPC "SendChatMessage" on its object's view. The log follows the match from scene to
/// scene through the preference "ChatTxt"; the lobby and the in-room panel empty it.
///
/// States: closed and ready (hint "press 'Enter' for chat"), closed and cooling down (hint
/// "Wait to send message again", touch button hidden, Return ignored) and open (field shown).
/// Return (or the send button) while the field is open sends its text; the field closes once it
/// stops accepting typing, sending what it still holds to `All` (never buffered).
///
/// Every peer is trusted with nothing: a received line names the player the room service says
/// sent it, is cut to `kMaxMessageLength` characters of one clean line, and shows nickname and
/// message as plain text (typed tags show as typed) inside the panel's own colour tags. The
/// stored log keeps the newest `kMaxLogLines` lines.

#include "platform/engine.h"
#include "platform/math.h"
#include "platform/room.h"

#include <string>
#include <vector>

namespace scramble {

class Button;
class InputField;
class Text;
class TouchButton;

class MultiplayerChat : public Component, public RoomCallbacks {
 public:
  static constexpr std::size_t kMaxMessageLength = 255;
  static constexpr std::size_t kMaxLogLines = 200;
  static constexpr const char* kLogKey = "ChatTxt";
  static constexpr const char* kReadyHint = "press 'Enter' for chat";
  static constexpr const char* kWaitHint = "Wait to send message again";

  // --- editor values -------------------------------------------------------------------------
  /// Where the message is typed; shown only while typing.
  Ref<InputField> enterMsgField;
  /// The conversation log.
  Ref<Text> msgsTxt;
  /// On-screen send button (its click calls `EnterBtn`); found among the children at start.
  Ref<Button> enterBtn;
  /// Optional on-screen button that stands for the Return key.
  Ref<TouchButton> touchBtn;
  /// Optional hint line under the chat.
  Ref<Text> enterMsgTxt;
  /// Colour of nicknames in the log and of the wait hint.
  Color nicknameCol{1, 0, 0, 1};
  /// Colours for message text, one drawn at random per received line on each peer.
  std::vector<Color> textColors;
  /// Lines sent by Return or the send button are kept by the room for later joiners.
  bool bufferedMsgs = false;
  /// Least seconds between two openings of the field; also how long the send button rests.
  float sendMsgCooldown = 5;

  // --- state ---------------------------------------------------------------------------------
  /// The view that carries "SendChatMessage": this object's.
  Ref<NetView> pView;
  /// True while a panel's input field is shown, sampled once per frame (one per world).
  static inline PerWorld<bool> chatOpen;
  /// The send button was clicked since the last frame.
  bool enterBtnPressed = false;
  /// Game time at which the field was last opened.
  float lastTimeMsg = -5;
  /// The hint's colour when the panel started.
  Color defEnterMsgTxtCol{1, 1, 1, 1};

  /// RPC receiver: appends one line. `nickname` is what the sender claims; the line shows the
  /// nickname of the player the room service names as the sender.
  void SendChatMessage(std::string nickname, std::string msg, const CallInfo& info);
  /// Click handler of the send button.
  void EnterBtn();
  /// Ends the cooldown (scheduled by name "EnableButton").
  void EnableButton();

  /// The log as it stands (what the label shows and "ChatTxt" holds).
  const std::string& log() const { return log_; }
  /// Empties the log, the label and "ChatTxt" (the lobby's in-room panel, a new match).
  void ClearLog();

  void Start() override;
  void Update() override;
  void OnDisable() override;
  const MethodTable* Methods() const override;

 private:
  bool FieldShown() const;
  /// The field's text made ready to send: cut to the length limit; "" when blank.
  std::string TakeFieldText() const;
  void Send(const std::string& text, RpcTarget target);
  void SetLog(std::string log);
  /// Takes up the log of the match from "ChatTxt", once: at the first frame, or earlier when a
  /// line arrives first (one held back over the scene change is delivered before that).
  void RestoreLog();

  std::string log_;
  bool restored_ = false;
};

}  // namespace scramble
