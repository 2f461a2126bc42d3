#pragma once
/// `r_LeaderboardUIController`: the leaderboard screen. It asks for the top 10 when it starts,
/// shows the device's own win count, offers the top 10, 100, 500 and 1000 on four buttons and
/// appends one row per entry received, numbered from #1 after the list's fixed first row.
///
/// The newest view wins: one created while another is registered destroys the older one's
/// whole object.

#include "platform/engine.h"
#include "platform/ui/Layout.h"

#include <string>

namespace scramble {

class Button;
class Text;

class r_LeaderboardUIController : public Component {
 public:
  static inline PerWorld<Ref<r_LeaderboardUIController>> instance;

  Ref<Object> m_Content;     ///< the rows' container; its first child is a fixed header row
  Template m_ItemTemplate;   ///< one row, with an r_StatsItem
  Ref<Text> m_LocalWinsText;
  Ref<Button> m_Top10Button, m_Top100Button, m_Top500Button, m_Top1000Button;

  static constexpr const char* kLocalWinsKey = "LocalWins";

  /// Removes every row but the fixed first child, at once.
  void Clean();
  /// Appends one row (ignored once the list is gone).
  void OnRecievedHighscore(std::string _username, int _score);

  void Awake() override;
  void Start() override;
  void OnDestroy() override;
};

}  // namespace scramble
