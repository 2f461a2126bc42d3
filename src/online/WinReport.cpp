/*
 * Links match and lobby events to the online components: one function reports a win from the
 * winner's device, the other chooses how the account starts. Each does nothing without the
 * controller it needs.
 */
#include "online/WinReport.h"

#include "online/r_DatabaseController.h"
#include "online/r_FriendBehaviour.h"
#include "online/r_FriendManager.h"
#include "online/r_HighscoreController.h"
#include "platform/prefs.h"

namespace scramble::online {

bool ReportMatchWin(PlayerHandle winner, const std::string& name) {
  if (!Room::InRoom() || winner != Room::LocalPlayer()) return false;
  r_HighscoreController* controller = r_HighscoreController::instance.get().get();
  if (!controller) return false;
  controller->SubmitScore(name);
  // Every call that gets this far adds one, so the caller must report a match only once.
  PlayerPrefs::SetInt("LocalWins", PlayerPrefs::GetInt("LocalWins") + 1);
  return true;
}

void StartAccount(const std::string& nickname, bool nameChanged) {
  if (!r_DatabaseController::instance.get()) return;
  const bool hasAccount = PlayerPrefs::HasKey(r_FriendBehaviour::GuidKey());
  if (!hasAccount) {
    // No identifier is made here: the controller's SetUsername first initializes the friend
    // manager, which makes it.
    r_FriendBehaviour::SetUsername(nickname);
  } else if (nameChanged) {
    r_FriendBehaviour::SetChangeName();
  } else if (r_FriendManager* manager = r_FriendManager::instance.get().get()) {
    manager->InitializeFriendManager();
  }
}

}  // namespace scramble::online
