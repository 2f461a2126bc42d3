#include "match/EnterNicknameUI.h"

#include "online/WinReport.h"

#include "platform/app.h"
#include "platform/prefs.h"
#include "platform/room.h"
#include "platform/ui.h"

#include <algorithm>
#include <cctype>
#include <string>

namespace scramble {

namespace {
/// Characters as the player counts them: UTF-8 code points (continuation bytes not counted).
int CodePoints(std::string_view text) {
  return static_cast<int>(std::count_if(text.begin(), text.end(), [](char c) {
    return (static_cast<unsigned char>(c) & 0xC0) != 0x80;
  }));
}
}  // namespace

bool EnterNicknameUI::IsValidNickname(std::string_view nickname) {
  const bool blank = std::all_of(nickname.begin(), nickname.end(),
                                 [](char c) { return std::isspace(static_cast<unsigned char>(c)); });
  const int length = CodePoints(nickname);
  return !blank && length >= kMinLength && length <= kMaxLength;
}

void EnterNicknameUI::Start() {
  if (PlayerPrefs::HasKey(kNicknameKey)) {
    const std::string stored = PlayerPrefs::GetString(kNicknameKey);
    if (IsValidNickname(stored)) {
      Room::SetLocalNickname(stored);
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
  static const MethodTable table = MethodTable::Of<EnterNicknameUI>()
                                       .Invokable("ChangeNickName", &EnterNicknameUI::ChangeNickName)
                                       .Invokable("EnterNickname", &EnterNicknameUI::EnterNickname);
  return &table;
}

}  // namespace scramble
