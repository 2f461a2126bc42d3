#pragma once
/// `r_FriendManagerUI`: the friends screen. A name typed into the field and sent with the add
/// button is looked up by the account service; the list is rebuilt from the friends list every
/// 5 seconds, so a friend found by name shows up at most 5 seconds after the answer.
///
/// The newest screen wins: one created while another is registered destroys the older component.

#include "platform/engine.h"

namespace scramble {

class Button;
class InputField;

class r_FriendManagerUI : public Component {
 public:
  static inline PerWorld<Ref<r_FriendManagerUI>> instance;
  static constexpr float kRebuildSeconds = 5;

  Ref<Object> m_Content;   ///< the rows' container
  Template m_ItemTemplate; ///< one row, with an r_FriendItemUI
  Ref<Button> m_AddFriendButton;
  Ref<InputField> m_FriendNameInput;

  /// Rebuilds the rows from the friends list, in list order.
  void UpdateAll();
  /// The add button: looks the typed name up (nothing for an empty field) and empties the field.
  void AddFriend();

  void Awake() override;
  void OnDestroy() override;
  const MethodTable* Methods() const override;
};

}  // namespace scramble
