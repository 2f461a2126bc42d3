#pragma once
/// `r_FriendItemUI`: one row of the friends screen: the friend's name, a delete button that
/// removes the friend from the list and the row from the screen at once, and a join button,
/// shown only while the friend (who added this player back) is in an open private room, that
/// joins that room.

#include "platform/engine.h"

#include <string>

namespace scramble {

class Button;
class Text;

class r_FriendItemUI : public Component {
 public:
  Ref<Text> m_UsernameText;
  Ref<Button> m_DeleteButton;
  /// Editor value: the JOIN button (hidden without a room code).
  Ref<Button> m_JoinButton;
  std::string m_Guid;      ///< set by Set only
  std::string m_RoomCode;  ///< set by SetRoomCode only

  void Set(const std::string& _username, const std::string& _guid);
  /// The friend's private room ("" for none): shows or hides the join button.
  void SetRoomCode(const std::string& _roomCode);

 private:
  void OnDelete();
  void OnJoin();
  bool bound_ = false;
  bool joinBound_ = false;
};

}  // namespace scramble
