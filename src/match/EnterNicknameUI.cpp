/*
 * Turns a stored or newly typed nickname into the room service's local nickname and starts the
 * account with it. Start() tries the stored value first and opens the panel only when that is
 * missing or invalid. EnterNickname() then does the same work from the typed text, after storing
 * it.
 */
#include "match/EnterNicknameUI.h"

#include "online/WinReport.h"

#include "platform/app.h"
#include "platform/nickname.h"
#include "platform/prefs.h"
#include "platform/room.h"
#include "platform/ui.h"

#include <string>

namespace scramble {

bool EnterNicknameUI::IsValidNickname(std::string_view nickname) { return nickname::IsNickname(nickname); }

void EnterNicknameUI::Start() {
  if (PlayerPrefs::HasKey(kNicknameKey)) {
    const std::string stored = PlayerPrefs::GetString(kNicknameKey);
    if (IsValidNickname(stored)) {
      Room::SetLocalNickname(stored);
      // The flag is false because the name comes from the store unchanged; EnterNickname() passes
      // true when the name differs.
      online::StartAccount(stored, false);
      return;
    }
    // Only a valid nickname is ever stored here; a value of another kind or length means the
    // store was damaged, so ask again rather than playing under it.
    Debug::LogError("EnterNicknameUI: the stored \"Nickname\" is not a nickname of 3 to 12 "
                    "characters; asking for a new one");
  }
  SetPanelShown(true);
}

void EnterNicknameUI::ChangeNickName() { SetPanelShown(true); }

void EnterNicknameUI::EnterNickname() {
  if (!inputF) return;
  const std::string nickname = inputF->text();
  if (!IsValidNickname(nickname)) return;
  // Read before the next line overwrites it; otherwise the comparison at the end would find both
  // names equal even after a change.
  const std::string previous = PlayerPrefs::GetString(kNicknameKey);
  PlayerPrefs::SetString(kNicknameKey, nickname);
  Room::SetLocalNickname(nickname);
  SetPanelShown(false);
  online::StartAccount(nickname, previous != nickname);
}

void EnterNicknameUI::SetPanelShown(bool shown) {
  if (Object* panel = object().GetChild(0)) panel->SetActive(shown);
}

const MethodTable* EnterNicknameUI::Methods() const {
  // Built on the first call and shared by all instances, so the returned pointer stays valid.
  static const MethodTable table = MethodTable::Of<EnterNicknameUI>()
                                       .Invokable("ChangeNickName", &EnterNicknameUI::ChangeNickName)
                                       .Invokable("EnterNickname", &EnterNicknameUI::EnterNickname);
  return &table;
}

}  // namespace scramble
