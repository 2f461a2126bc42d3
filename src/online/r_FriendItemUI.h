#pragma once
/// `r_FriendItemUI`: one row of the friends screen: the friend's name and a delete button that
/// removes the friend from the list and the row from the screen at once.

#include "platform/engine.h"

#include <string>

namespace scramble {

class Button;
class Text;

class r_FriendItemUI : public Component {
 public:
  Ref<Text> m_UsernameText;
  Ref<Button> m_DeleteButton;
  std::string m_Guid;  ///< set by Set only

  void Set(const std::string& _username, const std::string& _guid);

 private:
  void OnDelete();
  bool bound_ = false;
};

}  // namespace scramble
