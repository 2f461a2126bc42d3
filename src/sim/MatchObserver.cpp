#include "sim/MatchObserver.h"

#include "avatar/PlayerDeathHandler.h"
#include "match/EliminatedHandler.h"
#include "match/GameModeHandler.h"
#include "platform/room.h"

#include <algorithm>


namespace scramble::sim {

void FinishWatcher::RPCFinishRace(const CallInfo& info) {
  if (!observer) return;
  // Only the owner's announcement counts, once per avatar, as the death handler counts it.
  NetView* view = GetComponent<NetView>();
  if (view && info.sender && info.sender != view->owner()) return;
  const std::string& name = object().name();
  auto& order = observer->finishOrder;
  if (std::find(order.begin(), order.end(), name) == order.end()) order.push_back(name);
}

const MethodTable* FinishWatcher::Methods() const {
  static const MethodTable table = MethodTable::Of<FinishWatcher>().Rpc("RPCFinishRace", &FinishWatcher::RPCFinishRace);
  return &table;
}

int MatchObserver::round() const {
  const int seen = static_cast<int>(view.rounds.size());
  return lastScene_ == "Game" ? seen + 1 : seen;
}

void MatchObserver::Update() {
  const std::string scene = SceneManager::GetActiveScene().name;
  if (scene != lastScene_) {
    if (scene == "Game") {
      inRound_ = false;
      roundEnded_ = false;
      finishOrder.clear();
      current_ = RoundOutcome{};
    }
    if (scene == "Eliminated") resultsRecorded_ = false;
    if (scene == "MainScene" && lastScene_ == "Eliminated" && !faulted_) {
      backInLobby_ = true;
      view.sawEnd = true;
    }
    lastScene_ = scene;
  }
  if (scene == "Game") {
    WatchRound();
  } else if (scene == "Eliminated") {
    WatchResults();
  }
}

void MatchObserver::WatchRound() {
  playedRound_ = true;
  GameModeHandler* rules = FindObjectOfType<GameModeHandler>();
  if (!rules) return;
  if (!inRound_) {
    inRound_ = true;
    mapCreatedAt_ = world().time();
    current_ = RoundOutcome{};
    current_.map = rules->MapName;
    current_.type = rules->MapType;
    current_.places = rules->totalToQualify;
  }
  participants_ = static_cast<int>(rules->characters.size());
  if (!roundEnded_ && GameModeHandler::roundEnded.get()) {
    roundEnded_ = true;
    current_.seconds = world().time() - mapCreatedAt_;
  }
  std::erase_if(watched_, [](const Ref<Object>& o) { return !o; });
  for (PlayerDeathHandler* death : FindObjectsOfType<PlayerDeathHandler>()) {
    Object& avatar = death->object();
    if (std::find(watched_.begin(), watched_.end(), &avatar) != watched_.end()) continue;
    avatar.AddComponent<FinishWatcher>().observer = this;
    watched_.emplace_back(&avatar);
  }
}

void MatchObserver::WatchResults() {
  inResults_ = true;
  EliminatedHandler* results = EliminatedHandler::instance.get().get();
  if (!results) return;
  // The winner screen may come later: the winner watch ends a reveal when a qualified player
  // leaves.
  if (resultsRecorded_ && results->onWinner && !results->characters.empty() && !faulted_) {
    view.winner = results->characters.front().name;
  }
  if (resultsRecorded_ || !inRound_) return;
  // The records arrive when the scene becomes active; an empty round has none to wait for.
  if (results->characters.empty() && participants_ > 0) return;
  resultsRecorded_ = true;
  inRound_ = false;
  std::vector<std::string> qualified;
  for (const Character& c : results->winners) qualified.push_back(c.name);
  if (!current_.survival() && !finishOrder.empty()) {
    // In finishing order: the server's relay order, the same on every peer.
    std::vector<std::string> ordered;
    for (const std::string& name : finishOrder) {
      if (std::find(qualified.begin(), qualified.end(), name) != qualified.end()) ordered.push_back(name);
    }
    for (const std::string& name : qualified) {
      if (std::find(ordered.begin(), ordered.end(), name) == ordered.end()) ordered.push_back(name);
    }
    qualified = std::move(ordered);
  }
  current_.qualified = qualified;
  current_.eliminated = std::max(0, participants_ - static_cast<int>(qualified.size()));
  if (!roundEnded_) current_.seconds = world().time() - mapCreatedAt_;
  view.rounds.push_back(current_);
  if (results->onWinner && !results->characters.empty()) view.winner = results->characters.front().name;
}

}  // namespace scramble::sim
