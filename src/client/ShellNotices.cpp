/*
 * Turns connection events, scene changes and the end of a match into one short line for the
 * player. Callbacks and `LateUpdate` hand their text to `Say`, which replaces the current notice
 * and restarts its clock. `notice` and `hint` compare the clock with a stored deadline, so nothing
 * has to clear an expired text. `LateUpdate` also keeps the last scene and two flags, because the
 * reason for a return to the lobby must be known after the objects that held it are gone.
 */
#include "client/ShellNotices.h"

#include "avatar/PlayerInput.h"
#include "match/EliminatedHandler.h"
#include "net/client/RoomClient.h"
#include "platform/app.h"
#include "platform/prefs.h"

#include <cstdio>

namespace scramble::client {

std::string ShellNotices::notice() const {
  if (reconnecting_) return kReconnecting;
  return Time::realtimeSinceStartup() < noticeUntil_ ? notice_ : "";
}
std::string ShellNotices::hint() const { return Time::realtimeSinceStartup() < hintUntil_ ? kControlsHint : ""; }

void ShellNotices::Say(std::string text) {
  if (toStandardError) std::fprintf(stderr, "scramble: %s\n", text.c_str());
  notice_ = std::move(text);
  noticeUntil_ = Time::realtimeSinceStartup() + kNoticeSeconds;
}

void ShellNotices::OnDisconnected(DisconnectCause cause) {
  // The player's own side asked for this, so there is nothing to explain.
  if (cause == DisconnectCause::ClientDisconnect) return;
  const std::string where = serverAddress.empty() ? std::string("the room service") : serverAddress;
  const std::string why(DisconnectCauseName(cause));
  // `connected_` is still false if the link never came up, so a failure then reads as "cannot
  // reach" and not as "lost".
  if (!connected_ || cause == DisconnectCause::ConnectFailed || cause == DisconnectCause::InvalidRegion) {
    Say("Cannot reach the server at " + where + ": " + why);
  } else if (cause == DisconnectCause::DisconnectByServer) {
    Say("The server at " + where + " closed the connection (an idle player is let go): back to the lobby");
  } else {
    Say("Connection to " + where + " lost: " + why + "; back to the lobby");
  }
  connected_ = false;
}

void ShellNotices::OnErrorInfo(const std::string& message) { Say(message); }

void ShellNotices::OnCreateRoomFailed(int, const std::string& message) {
  Say("The room could not be made" + (message.empty() ? std::string() : ": " + message));
}

void ShellNotices::LateUpdate() {
  const bool reconnecting = World::Current().Service<net::RoomClient>().resuming();
  // Printed on the change from false to true; otherwise the line would repeat each frame.
  if (reconnecting && !reconnecting_ && toStandardError) std::fprintf(stderr, "scramble: %s\n", kReconnecting);
  reconnecting_ = reconnecting;
  const Scene active = SceneManager::GetActiveScene();
  const std::string& scene = active.name;
  auto* input = scene == "Game" ? FindObjectOfType<PlayerInput>() : nullptr;
  // Latched, since the input is not looked up once the scene is no longer "Game".
  if (input && input->leaving) leftIdle_ = true;
  if (scene == "Eliminated") {
    // An empty `characters` list means there is no result to read yet, and empty `winners` would
    // then mislead.
    if (const Ref<EliminatedHandler>& handler = EliminatedHandler::instance.get(); handler && !handler->characters.empty()) {
      nobodyQualified_ = handler->winners.empty();
    }
  }
  if (scene != lastScene_) {
    if (scene == "MainScene" && lastScene_ == "Game" && leftIdle_) {
      Say("You were idle for too long and left the match");
    } else if (scene == "MainScene" && (lastScene_ == "Eliminated" || lastScene_ == "Game") && nobodyQualified_) {
      Say("Nobody qualified in that round: the match is over");
    }
    // The flags are dropped after the messages above have read them, so one match cannot explain
    // the next.
    if (scene != "Eliminated") nobodyQualified_ = false;
    if (scene != "Game") leftIdle_ = false;
    lastScene_ = scene;
  }
  // The first time the player may steer an avatar on this device.
  if (hintUntil_ < 0 && scene == "Game" && !PlayerPrefs::HasKey(kHintKey)) {
    if (input && input->useInput && !input->leaving) {
      // Stored as soon as the hint starts, so a later run on this device skips it.
      PlayerPrefs::SetInt(kHintKey, 1);
      hintUntil_ = Time::realtimeSinceStartup() + kHintSeconds;
    }
  }
}

}  // namespace scramble::client
