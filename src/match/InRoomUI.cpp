/*
 * Redraws the waiting panel each frame from the room service's state and the lobby component's
 * `privateRoom` flag. Between frames it keeps just `timeLeft`, which enabling the panel resets
 * together with the chat. The clock is display only: the room is closed by the lobby component's
 * own scheduled call, so reaching zero here starts nothing.
 */
#include "match/InRoomUI.h"

#include "chat/MultiplayerChat.h"
#include "match/LobbyNetworkingManager.h"
#include "platform/app.h"
#include "platform/prefs.h"
#include "platform/room.h"
#include "platform/ui.h"

#include <cmath>
#include <cstdio>

namespace scramble {

void InRoomUI::OnEnable() {
  const LobbyNetworkingManager* lobby = FindObjectOfType<LobbyNetworkingManager>();
  timeLeft = static_cast<float>(lobby ? lobby->waitTime : LobbyNetworkingManager::kDefaultWaitTime);
  PlayerPrefs::SetString("ChatTxt", "");
  MultiplayerChat* chat = FindObjectOfType<MultiplayerChat>();
  if (!chat) chat = GetComponentInChildren<MultiplayerChat>(true);
  if (chat) chat->ClearLog();
}

void InRoomUI::Update() {
  if (!Room::InRoom()) return;

  if (timeLeft > 0) {
    timeLeft -= Time::deltaTime();
  } else {
    timeLeft = 0;
  }
  // Rounding down makes 4.9 s read "00:04". The last subtraction can leave a small negative such
  // as -0.01, whose floor is -1, so the lower bound keeps the clock at "00:00".
  const int whole = std::max(0, static_cast<int>(std::floor(timeLeft)));
  char clock[16];
  std::snprintf(clock, sizeof clock, "%02d:%02d", whole / 60, whole % 60);
  if (timeLeftTxt) timeLeftTxt->text = clock;
  if (playersCountTxt) {
    playersCountTxt->text = "JOINED " + std::to_string(Room::PlayerCount()) + "/" +
                            std::to_string(Room::MaxPlayers());
  }

  const LobbyNetworkingManager* lobby = FindObjectOfType<LobbyNetworkingManager>();
  const bool isPrivate = lobby && lobby->privateRoom;
  if (publicWaitParts) publicWaitParts->SetActive(!isPrivate);
  if (timeLeftTxt) timeLeftTxt->object().SetActive(!isPrivate);
  if (roomCodeTxt) {
    roomCodeTxt->object().SetActive(isPrivate);
    if (isPrivate) roomCodeTxt->text = "ROOM CODE " + Room::RoomName();
  }
  if (playerNamesTxt) {
    playerNamesTxt->object().SetActive(isPrivate);
    if (isPrivate) {
      std::string names;
      for (PlayerHandle p : Room::PlayerList()) {
        if (!names.empty()) names += "\n";
        names += Room::Nickname(p);
      }
      playerNamesTxt->text = names;
    }
  }
  // `isPrivate` is true only when a lobby was found, so the short circuit keeps a null `lobby`
  // from being used.
  if (startButton) startButton->SetActive(isPrivate && lobby->CanStartPrivateMatch());
}

}  // namespace scramble
