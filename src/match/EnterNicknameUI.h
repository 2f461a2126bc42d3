#pragma once
/// `EnterNicknameUI`: asks once per device for the player's nickname.
///
/// Its object's first child is the nickname panel. At the first start on a device the panel
/// shows until a valid nickname is entered; afterwards the stored "Nickname" becomes the room
/// service's nickname at every lobby start. A valid nickname is valid UTF-8 of 3 to 12
/// characters (code points) without control characters and not only white space
/// (platform/nickname.h); anything else is ignored and the panel stays.

#include "platform/engine.h"

#include <string_view>

namespace scramble {

class InputField;

class EnterNicknameUI : public Component {
 public:
  static constexpr const char* kNicknameKey = "Nickname";

  /// The text field the player types the nickname into (editor value).
  Ref<InputField> inputF;

  /// Whether `nickname` may be accepted.
  static bool IsValidNickname(std::string_view nickname);

  /// Button: shows the nickname panel (the field keeps what it holds).
  void ChangeNickName();
  /// Button: accepts the typed nickname if it is valid: stores it, makes it the room service's
  /// nickname and hides the panel.
  void EnterNickname();

  void Start() override;
  const MethodTable* Methods() const override;

 private:
  void SetPanelShown(bool shown);
};

}  // namespace scramble
