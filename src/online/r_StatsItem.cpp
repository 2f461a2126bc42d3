#include "online/r_StatsItem.h"

#include "platform/ui.h"

namespace scramble {

void r_StatsItem::Set(int _index, const std::string& _username, int _score) {
  if (m_IndexText) m_IndexText->text = "#" + std::to_string(_index);
  if (m_UsernameText) {
    m_UsernameText->richText = false;  // a name shows as typed, tags and all
    m_UsernameText->text = _username;
  }
  if (m_ScoreText) m_ScoreText->text = std::to_string(_score);
}

}  // namespace scramble
