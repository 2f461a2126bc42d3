/*
 * Connects the leaderboard screen to the highscore controller in both directions. `Start` and the
 * page buttons request entries, the controller calls back into `Clean` before fetching, and its
 * event then delivers the entries one at a time to be appended as rows. Rank is not part of the
 * event; it follows from arrival order.
 */
#include "online/r_LeaderboardUIController.h"

#include "online/OnlineRows.h"
#include "online/r_HighscoreController.h"
#include "online/r_StatsItem.h"
#include "platform/prefs.h"
#include "platform/ui.h"

namespace scramble {

void r_LeaderboardUIController::Awake() {
  r_LeaderboardUIController* previous = instance.get().get();
  if (previous && previous != this) Destroy(&previous->object());
  instance.set(Ref<r_LeaderboardUIController>(this));
}

void r_LeaderboardUIController::OnDestroy() {
  if (instance.get() == this) instance.set(nullptr);
}

void r_LeaderboardUIController::Start() {
  r_HighscoreController* controller = r_HighscoreController::instance.get().get();
  if (controller) controller->GetHighScores(10, true);
  if (m_LocalWinsText) m_LocalWinsText->text = "Local Wins " + std::to_string(PlayerPrefs::GetInt(kLocalWinsKey));
  if (!controller) return;  // nothing to ask: the buttons do nothing
  const std::pair<Ref<Button>*, int> pages[] = {
      {&m_Top10Button, 10}, {&m_Top100Button, 100}, {&m_Top500Button, 500}, {&m_Top1000Button, 1000}};
  // The amount is copied into the handler because the table is gone by the time of a press. The
  // controller is looked up at the press, so a newer one is used if it was replaced.
  for (auto [button, amount] : pages) {
    if (!*button) continue;
    (*button)->onClick.AddListener([amount = amount] {
      if (r_HighscoreController* c = r_HighscoreController::instance.get().get()) c->GetHighScores(amount, true);
    });
  }
  r_HighscoreController::m_RecievedHighscore->AddListener(*this, &r_LeaderboardUIController::OnRecievedHighscore);
}

void r_LeaderboardUIController::Clean() {
  if (m_Content) online::RemoveRows(*m_Content, 1);
}

void r_LeaderboardUIController::OnRecievedHighscore(std::string _username, int _score) {
  if (!m_Content) return;
  Object* row = Instantiate(m_ItemTemplate, m_Content.get());
  if (!row) return;
  if (auto* item = row->GetComponentInChildren<r_StatsItem>(true)) {
    // The count includes the fixed first row and the row just added, so the first entry gets 2 - 1
    // = 1.
    item->Set(static_cast<int>(m_Content->childCount()) - 1, _username, _score);
  }
}

}  // namespace scramble
