#pragma once
/// `m_Chat_Active`: the player's on/off switch for the chat panel, remembered in the preference
/// "buttonCHStateTrue" (1: switched off, 0: on). `chatOn` shows while the chat is on, `chatOff`
/// while it is off.

#include "platform/engine.h"

namespace scramble {

class m_Chat_Active : public Component {
 public:
  static constexpr const char* kStateKey = "buttonCHStateTrue";

  // Editor values.
  Ref<Object> ChatPannel;
  Ref<Object> chatOn;
  Ref<Object> chatOff;

  /// Click handler of the on button.
  void chatActive();
  /// Click handler of the off button.
  void chatFalse();

  void Start() override;

 private:
  void Show(bool on);
};

}  // namespace scramble
