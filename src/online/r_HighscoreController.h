#pragma once
/// `r_HighscoreController`: the client of the leaderboard service ("core.php" under
/// `m_WebsiteUrl`). A fetch asks for the top N entries and raises `m_RecievedHighscore` once per
/// well-formed entry, in the answer's order; a report counts one match won by a name.
///
/// The newest controller wins: one created while another is registered destroys the older
/// one's whole object. A fetch or report belongs to the controller that runs it and ends with it.

#include "platform/engine.h"
#include "platform/ui/UiEvent.h"

#include <string>
#include <vector>

namespace scramble {

class r_HighscoreController : public Component {
 public:
  using OnRecievedHighscores = UiEvent<std::string, int>;

  static inline PerWorld<Ref<r_HighscoreController>> instance;
  /// Raised once per entry received; lives as long as the world (handlers are never removed).
  static inline PerWorld<OnRecievedHighscores> m_RecievedHighscore;

  /// Base address of the leaderboard service, ending in "/".
  std::string m_WebsiteUrl;

  static constexpr const char* kEndpoint = "core.php";

  /// Fetches the top `_top_Value` entries; with `_clean` the leaderboard view is cleared first.
  void GetHighScores(int _top_Value, bool _clean);
  /// Reports one match won by `_username`.
  void SubmitScore(const std::string& _username);
  /// Splits at every ";", empty entries included.
  static std::vector<std::string> Split(const std::string& text);
  /// Raises the event for each well-formed entry of a fetch answer.
  static void ReadEntries(const std::string& body);

  void Awake() override;
  void OnDestroy() override;

 private:
  Routine OnGetHighScores(int _top_value, bool _clean);
  Routine OnSetHighscore(std::string _username);
};

}  // namespace scramble
