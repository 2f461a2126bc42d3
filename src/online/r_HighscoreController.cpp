/*
 * Talks to the leaderboard service through coroutines that post a form, wait for the answer and
 * require the word "success" in it. A fetch then passes the whole body to `ReadEntries`, which
 * turns entries into events, so this code needs no knowledge of who displays them. Failures are
 * logged and raise no event.
 */
#include "online/r_HighscoreController.h"

#include "online/r_DatabaseController.h"
#include "online/r_LeaderboardUIController.h"
#include "platform/app.h"
#include "platform/http.h"

namespace scramble {

void r_HighscoreController::Awake() {
  r_HighscoreController* previous = instance.get().get();
  if (previous && previous != this) Destroy(&previous->object());
  instance.set(Ref<r_HighscoreController>(this));
}

void r_HighscoreController::OnDestroy() {
  // When a newer controller has replaced this one, the slot is already its own and must be left
  // alone.
  if (instance.get() == this) instance.set(nullptr);
}

void r_HighscoreController::GetHighScores(int _top_Value, bool _clean) {
  StartCoroutine(OnGetHighScores(_top_Value, _clean));
}

void r_HighscoreController::SubmitScore(const std::string& _username) { StartCoroutine(OnSetHighscore(_username)); }

Routine r_HighscoreController::OnGetHighScores(int _top_value, bool _clean) {
  // Clearing happens before the request is sent, so a failed fetch leaves no rows from an earlier
  // one.
  if (_clean) {
    if (r_LeaderboardUIController* view = r_LeaderboardUIController::instance.get().get()) view->Clean();
  }
  WWWForm form;
  form.AddField("action", "get");
  form.AddField("amount", _top_value);
  auto request = HttpRequest::Post(m_WebsiteUrl + kEndpoint, form);
  co_await request->SendWebRequest();
  if (request->isNetworkError() || request->isHttpError()) {
    Debug::Log("[Leaderboards Error] (" + request->error() + ")");
    co_return;
  }
  const std::string& body = request->text();
  if (body.find("success") == std::string::npos) {
    Debug::Log("[Leaderboards] : " + body);
    co_return;
  }
  ReadEntries(body);
}

// Field 0 must be present but is not used; fields "7", "Ann", "12" raise the event with ("Ann",
// 12). Pieces with fewer than three fields or an unreadable score are skipped, and the rest are
// still read.
void r_HighscoreController::ReadEntries(const std::string& body) {
  for (const std::string& entry : Split(body)) {
    if (entry.empty()) continue;
    auto fields = r_DatabaseController::SplitUserData(entry);
    if (fields.size() < 3) continue;
    int score = 0;
    if (!r_DatabaseController::ParseInt(fields[2], score)) continue;
    OnRecievedHighscores& event = m_RecievedHighscore.get();
    if (event.listenerCount() > 0) event.Invoke(fields[1], score);
  }
}

// The name is taken by value so the coroutine owns its copy, whatever happens to the caller's
// string while the request is pending.
Routine r_HighscoreController::OnSetHighscore(std::string _username) {
  WWWForm form;
  form.AddField("action", "set");
  form.AddField("username", _username);
  auto request = HttpRequest::Post(m_WebsiteUrl + kEndpoint, form);
  co_await request->SendWebRequest();
  if (request->isNetworkError() || request->isHttpError()) {
    Debug::Log("[Leaderboards Error] (" + request->error() + ")");
    co_return;
  }
  if (request->text().find("success") == std::string::npos) Debug::Log("[Leaderboards] : " + request->text());
}

// The text after the last ";" is also returned, so "a;b;" gives "a", "b" and "", and empty text
// gives one empty string. `ReadEntries` skips such empty pieces.
std::vector<std::string> r_HighscoreController::Split(const std::string& text) {
  std::vector<std::string> out;
  std::size_t start = 0;
  while (true) {
    std::size_t at = text.find(';', start);
    if (at == std::string::npos) {
      out.push_back(text.substr(start));
      return out;
    }
    out.push_back(text.substr(start, at - start));
    start = at + 1;
  }
}

}  // namespace scramble
