#pragma once
/// `r_StatsItem`: one row of the leaderboard: rank, name and wins.

#include "platform/engine.h"

#include <string>

namespace scramble {

class Text;

class r_StatsItem : public Component {
 public:
  Ref<Text> m_IndexText;
  Ref<Text> m_UsernameText;
  Ref<Text> m_ScoreText;

  /// "#<index>", the name, the score.
  void Set(int _index, const std::string& _username, int _score);
};

}  // namespace scramble
