#pragma once
/// `MatchObserver`: what one peer saw of the match, read off its own world every frame. It sits
/// on an object kept across scene loads and only reads: the room (its name, the player list and
/// nicknames, the local join number), the round rules of each map while the round runs, the
/// order in which the peer counted race finishes, and the results scene. The report sections
/// read the same frames through it.

#include "match/GameModeHandler.h"
#include "platform/engine.h"
#include "sim/KeptFind.h"
#include "sim/MatchReport.h"
#include "sim/ReportSection.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace scramble::sim {

class MatchObserver : public Component {
 public:
  PeerView view;
  /// The sections of the match (owned by the runner, outliving the worlds); may be null.
  const ReportSections* sections = nullptr;

  /// The peer took part in a match: it was in a round scene at least once.
  bool playedRound() const { return playedRound_; }
  /// The peer is back in the lobby after the match, by the results scene's own end.
  bool backInLobby() const { return backInLobby_; }
  /// It left the match by a fault (leave or disconnect) at `at` (its own clock) and is out of
  /// the comparison from then: the round it is in does not count, nor the one whose results it
  /// was watching (it did not see the reveal to its end).
  void MarkFaulted(double at);
  bool faulted() const { return faulted_; }
  /// The round being played or about to be (1-based) while in a round scene; else the last one
  /// it saw.
  int round() const;
  const std::string& currentMap() const { return current_.map; }

  void Update() override;

  /// The join numbers of the players whose race finish this peer counted, in the order it
  /// counted them, for the round on now.
  std::vector<int> finishOrder;
  /// When each of them was counted, seconds from the map's creation.
  std::vector<double> finishSeconds;
  /// Seconds since the round's map was created (0 outside a round).
  double SecondsIntoRound() const;

 private:
  void WatchRoom(bool lobby);
  void WatchRound();
  void WatchResults();
  /// The round's qualified and eliminated players from the results scene's records as they
  /// read now.
  void ReadOutcome(RoundOutcome& round) const;

  bool playedRound_ = false;
  bool inRound_ = false;
  bool roundEnded_ = false;
  bool resultsRecorded_ = false;
  bool outcomeFinal_ = false;  // the reveal is over: the round's outcome stays as recorded
  bool backInLobby_ = false;
  bool faulted_ = false;
  double mapCreatedAt_ = 0;
  RoundOutcome current_;
  std::vector<Character> records_;  // the results scene's records of the round, as handed over
  std::string lastScene_;
  KeptFind<GameModeHandler> rules_;    // the round's rules
  const bool* roundEndedFlag_ = nullptr;  // GameModeHandler::roundEnded of this world
  std::vector<Ref<Object>> watched_;  // avatars that carry a finish watcher
  // The world's hierarchy version when every death handler was last seen to carry a watcher.
  std::uint64_t watchedHierarchy_ = ~std::uint64_t{0};
  // The round rules' avatars as last read, in their order; `current_.players` holds them by
  // join number while `playersRead_`.
  std::vector<PlayerRef> playersAsRegistered_;
  bool playersRead_ = false;
  // By join number: the nickname the room list showed last frame (it is in `view.shown`).
  static constexpr int kMostRemembered = 4096;
  std::vector<std::optional<std::string>> shownName_;
  std::uint64_t walkedRoom_ = 0;  // the room's revision at the last walk of its names
};

/// Put on every avatar copy: it hears the finish RPC in the order the peer's room client
/// delivers it, which is the server's relay order.
class FinishWatcher : public Component {
 public:
  Ref<MatchObserver> observer;
  void RPCFinishRace(const CallInfo& info);
  const MethodTable* Methods() const override;
};

}  // namespace scramble::sim
