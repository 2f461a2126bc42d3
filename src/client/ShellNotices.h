#pragma once
/// `ShellNotices`: the window's word to the player when the game sends them back to the lobby
/// or the connection fails, beside the game's own failure display (the lobby banner, the round's
/// disconnect panel): a short notice drawn for a few seconds, and the same line on standard
/// error. It says why: the server could not be reached (naming its address and the cause), the
/// connection was lost or closed by the server (an idle player is closed), a request was
/// refused (a room that could not be made), the player was idle and left the match, or a round
/// ended with nobody qualified.
///
/// While the room client takes the player's place back over a new connection after a lost
/// link, it says "Reconnecting…" (for as long as that lasts, over any other notice).
///
/// It also gives the controls hint the first time a player gets control of an avatar on this
/// device (kept in the preference "ControlsHintShown").
///
/// One lives on an object kept across scene loads in the player's world.

#include "platform/engine.h"
#include "platform/room.h"

#include <string>

namespace scramble::client {

class ShellNotices : public Component, public RoomCallbacks {
 public:
  static constexpr float kNoticeSeconds = 5;
  static constexpr float kHintSeconds = 9;
  static constexpr const char* kHintKey = "ControlsHintShown";
  static constexpr const char* kReconnecting = "Reconnecting\xe2\x80\xa6";
  static constexpr const char* kControlsHint =
      "WASD or arrows: run   Space: jump   Mouse (right button): look   T: chat   Esc: pause";

  /// Where the room service is: "HOST:PORT", or "" for the one inside this process.
  std::string serverAddress;
  /// Lines also go to standard error (off in tests).
  bool toStandardError = true;

  /// The notice on screen now ("" for none; "Reconnecting…" while a resume is under way) and
  /// the controls hint ("" for none).
  std::string notice() const;
  std::string hint() const;

  /// After every Update of the frame: the idle rule fires in the round's last frame, whose
  /// objects are gone by the next one.
  void LateUpdate() override;
  void OnConnectedToMaster() override { connected_ = true; }
  void OnDisconnected(DisconnectCause cause) override;
  void OnErrorInfo(const std::string& message) override;
  void OnCreateRoomFailed(int code, const std::string& message) override;
  void OnJoinRandomFailed(int, const std::string&) override {}

  void Say(std::string text);

 private:
  std::string notice_;
  float noticeUntil_ = -1;
  float hintUntil_ = -1;
  bool connected_ = false;
  std::string lastScene_;
  bool nobodyQualified_ = false;
  bool leftIdle_ = false;
  bool reconnecting_ = false;
};

}  // namespace scramble::client
