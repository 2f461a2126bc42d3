#include "sim/MatchObserver.h"

#include "avatar/PlayerDeathHandler.h"
#include "match/EliminatedHandler.h"
#include "match/GameModeHandler.h"
#include "match/LobbyNetworkingManager.h"
#include "platform/app.h"
#include "platform/room.h"
#include "sim/RoomPlayers.h"

#include <algorithm>

namespace scramble::sim {

namespace {
PlayerRef RefOf(const Character& c) { return PlayerRef{c.player.actorNumber, c.name}; }

void SortByJoin(std::vector<PlayerRef>& players) {
  std::stable_sort(players.begin(), players.end(), [](const PlayerRef& a, const PlayerRef& b) { return a.join < b.join; });
}
}  // namespace

void FinishWatcher::RPCFinishRace(const CallInfo& info) {
  if (!observer) return;
  // Only the owner's announcement counts, once per avatar, as the death handler counts it.
  NetView* netView = GetComponent<NetView>();
  if (!netView || (info.sender && info.sender != netView->owner())) return;
  const int join = netView->owner().actorNumber;
  auto& order = observer->finishOrder;
  if (std::find(order.begin(), order.end(), join) == order.end()) {
    order.push_back(join);
    observer->finishSeconds.push_back(observer->SecondsIntoRound());
  }
}

const MethodTable* FinishWatcher::Methods() const {
  static const MethodTable table = MethodTable::Of<FinishWatcher>().Rpc("RPCFinishRace", &FinishWatcher::RPCFinishRace);
  return &table;
}

void MatchObserver::MarkFaulted(double at) {
  if (faulted_) return;
  faulted_ = true;
  view.faultedAt = at;
  if (lastScene_ == "Eliminated" && resultsRecorded_ && !view.rounds.empty() && !backInLobby_) view.rounds.pop_back();
  view.faultedAfter = view.rounds.size();
}

double MatchObserver::SecondsIntoRound() const { return inRound_ ? world().time() - mapCreatedAt_ : 0; }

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
      finishSeconds.clear();
      current_ = RoundOutcome{};
      playersRead_ = false;
    }
    if (scene == "Eliminated") resultsRecorded_ = outcomeFinal_ = false;
    if (scene == "MainScene" && lastScene_ == "Eliminated" && !faulted_) {
      backInLobby_ = true;
      view.sawEnd = true;
    }
    lastScene_ = scene;
  }
  if (!faulted_ && !backInLobby_ && Room::InRoom()) WatchRoom(scene == "MainScene");
  if (scene == "Game") {
    WatchRound();
  } else if (scene == "Eliminated") {
    WatchResults();
  }
  if (sections) {
    for (const auto& section : *sections) section->ObserveFrame(view);
  }
}

void MatchObserver::WatchRoom(bool lobby) {
  // The match's player count: the most players seen from the room's close to the first round.
  const bool closed = !Room::IsOpen() && !Room::IsVisible();
  const bool beforeFirstRound = view.rounds.empty() && !(lastScene_ == "Game" && inRound_);
  if ((lobby && closed) || (!lobby && beforeFirstRound)) {
    view.startPlayers = std::max(view.startPlayers, Room::PlayerCount());
  }
  if (lobby) {
    // Only the lobby knows whether the room is a private one.
    if (Room::InRoom()) {
      if (const LobbyNetworkingManager* m = FindObjectOfType<LobbyNetworkingManager>()) view.privateRoom = m->privateRoom;
    }
    return;
  }
  if (view.room.empty()) {
    view.room = Room::RoomName();
    view.join = Room::LocalPlayer().actorNumber;
  }
  // Only the room's names count here, and a room that did not change shows the ones seen.
  ForEachChangedRoomPlayer(walkedRoom_, [&](int join, const std::string& name, const Table&) {
    // The name this join number showed last frame is in the list already.
    const bool remembered = join >= 0 && join < kMostRemembered;
    if (remembered) {
      if (static_cast<std::size_t>(join) >= shownName_.size()) shownName_.resize(static_cast<std::size_t>(join) + 1);
      std::optional<std::string>& last = shownName_[static_cast<std::size_t>(join)];
      if (last && *last == name) return;
      last = name;
    }
    PlayerRef shown{join, name};
    if (std::find(view.shown.begin(), view.shown.end(), shown) == view.shown.end()) view.shown.push_back(std::move(shown));
  });
}

void MatchObserver::WatchRound() {
  playedRound_ = true;
  GameModeHandler* rules = rules_.Get();
  if (!rules) return;
  if (!inRound_) {
    inRound_ = true;
    mapCreatedAt_ = world().time();
    current_ = RoundOutcome{};
    playersRead_ = false;
    current_.map = rules->MapName;
    current_.type = rules->MapType;
    current_.places = rules->totalToQualify;
  }
  // The registered avatars change a few times a round; rebuilt only when they have.
  const auto& characters = rules->characters;
  const bool same = playersRead_ && characters.size() == playersAsRegistered_.size() &&
                    std::equal(characters.begin(), characters.end(), playersAsRegistered_.begin(),
                               [](const Character& c, const PlayerRef& p) {
                                 return c.player.actorNumber == p.join && c.name == p.name;
                               });
  if (!same) {
    playersAsRegistered_.clear();
    for (const Character& c : characters) playersAsRegistered_.push_back(RefOf(c));
    current_.players = playersAsRegistered_;
    SortByJoin(current_.players);
    playersRead_ = true;
  }
  // The world's flag, kept where it lives (a world's values stay put until the world goes).
  if (!roundEndedFlag_) roundEndedFlag_ = &GameModeHandler::roundEnded.get();
  if (!roundEnded_ && *roundEndedFlag_) {
    roundEnded_ = true;
    current_.seconds = world().time() - mapCreatedAt_;
  }
  // Avatars come, go, wake and sleep only with a change of the world's hierarchy: while it has not
  // changed, every death handler found carries its watcher already.
  if (world().hierarchyVersion() == watchedHierarchy_) return;
  std::erase_if(watched_, [](const Ref<Object>& o) { return !o; });
  // The kept find of the death handlers, read in place; watchers are added after the walk, since
  // adding a component may drop kept finds.
  const std::vector<Component*>& deaths =
      detail::ActiveComponentsWhere(typeid(PlayerDeathHandler), &detail::IsA<PlayerDeathHandler>);
  std::vector<Object*> unwatched;
  for (Component* death : deaths) {
    Object* avatar = &death->object();
    if (std::find(watched_.begin(), watched_.end(), avatar) != watched_.end()) continue;
    if (std::find(unwatched.begin(), unwatched.end(), avatar) == unwatched.end()) unwatched.push_back(avatar);
  }
  for (Object* avatar : unwatched) {
    avatar->AddComponent<FinishWatcher>().observer = this;
    watched_.emplace_back(avatar);
  }
  watchedHierarchy_ = world().hierarchyVersion();  // with the watchers just added
}

void MatchObserver::WatchResults() {
  EliminatedHandler* results = EliminatedHandler::instance.get().get();
  if (!results || faulted_) return;
  // The winner screen may come later: the winner watch ends a reveal when a qualified player
  // leaves.
  if (resultsRecorded_ && results->onWinner && !results->characters.empty()) {
    view.winner = RefOf(results->characters.front());
  }
  // The reveal reads each record when it comes to it, and a player who leaves before then is
  // out on every peer: the outcome counts as it stands when the reveal has shown it all (or the
  // winner screen took over), while this peer is in the room.
  if (resultsRecorded_ && !outcomeFinal_ && !view.rounds.empty() && Room::InRoom()) {
    outcomeFinal_ = results->revealed || results->onWinner;
    RoundOutcome& round = view.rounds.back();
    round.decidedAt = Time::realtimeSinceStartup();
    const std::vector<PlayerRef> qualified = round.qualified;
    if (results->onWinner && !results->characters.empty()) {
      // The winner screen has the match's winner: the round's one qualified player, whatever
      // the room says of it since.
      round.qualified = {RefOf(results->characters.front())};
      round.eliminated.clear();
      for (const PlayerRef& p : round.players) {
        if (p.join != round.qualified.front().join) round.eliminated.push_back(p);
      }
    } else {
      ReadOutcome(round);
    }
    if (round.qualified != qualified && sections) {
      for (const auto& section : *sections) section->ReviseRound(view, round);
    }
  }
  if (resultsRecorded_ || !inRound_) return;
  // The records arrive when the scene becomes active; an empty round has none to wait for.
  if (results->characters.empty() && !current_.players.empty()) return;
  resultsRecorded_ = true;
  inRound_ = false;
  records_ = results->characters;
  ReadOutcome(current_);
  current_.decidedAt = Time::realtimeSinceStartup();
  if (!roundEnded_) current_.seconds = world().time() - mapCreatedAt_;
  if (!current_.survival()) current_.finishSeconds = finishSeconds;
  if (sections) {
    for (const auto& section : *sections) section->ObserveRound(view, current_);
  }
  view.rounds.push_back(current_);
  if (results->onWinner && !results->characters.empty()) view.winner = RefOf(results->characters.front());
}

void MatchObserver::ReadOutcome(RoundOutcome& round) const {
  std::vector<PlayerRef> qualified;
  for (const Character& c : records_) {
    if (!c.elim()) qualified.push_back(RefOf(c));
  }
  SortByJoin(qualified);
  if (!round.survival()) {
    // In finishing order: the server's relay order, the same on every peer. A qualified player
    // whose finish this peer did not hear goes after the others.
    std::vector<PlayerRef> ordered;
    for (int join : finishOrder) {
      auto it = std::find_if(qualified.begin(), qualified.end(), [&](const PlayerRef& p) { return p.join == join; });
      if (it != qualified.end()) ordered.push_back(*it);
    }
    for (const PlayerRef& p : qualified) {
      if (std::find(ordered.begin(), ordered.end(), p) == ordered.end()) ordered.push_back(p);
    }
    qualified = std::move(ordered);
  }
  round.qualified = qualified;
  round.eliminated.clear();
  for (const PlayerRef& p : round.players) {
    const bool in = std::any_of(qualified.begin(), qualified.end(), [&](const PlayerRef& q) { return q.join == p.join; });
    if (!in) round.eliminated.push_back(p);
  }
}

}  // namespace scramble::sim
