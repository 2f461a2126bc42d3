#pragma once
/// What a whole match came to: what each peer saw of it, grouped into the rooms the party played
/// in, the checks that the peers of a room saw the same, and the report printed and written as
/// JSON. Players are identified by their join number in their room, with the nickname beside
/// it: nicknames may repeat and may be missing, join numbers do not.
///
/// Features add their own fields through report sections (sim/ReportSection.h): each record
/// here has a `sections` object whose keys go into the JSON beside the record's own.

#include <nlohmann/json.hpp>

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace scramble::sim {

/// A player as one peer showed it.
struct PlayerRef {
  int join = 0;      ///< join number in the room
  std::string name;  ///< the nickname the peer showed for it
  friend bool operator==(const PlayerRef&, const PlayerRef&) = default;
};

/// One round as a peer saw it end.
struct RoundOutcome {
  std::string map;     ///< the map's `MapName`
  std::string type;    ///< its `MapType`: "Race" or "Survival"
  int places = 0;      ///< places at the start of the round
  /// The round's players (every avatar the round rules registered), by join number.
  std::vector<PlayerRef> players;
  /// The qualified players: in finishing order (the server's relay order) on a race, by join
  /// number on a survival map.
  std::vector<PlayerRef> qualified;
  /// The players of the round who did not qualify, by join number.
  std::vector<PlayerRef> eliminated;
  double seconds = 0;  ///< from the map's creation to the end of the round, game time
  /// A race: when this peer heard each finish, seconds from the map's creation, in the order
  /// it heard them. Not compared (each peer hears them on its own clock).
  std::vector<double> finishSeconds;
  /// When this peer's outcome of the round became final (the reveal over), on its own clock.
  double decidedAt = 0;
  /// Fields added by report sections ("hits": 12, ...), written into the round's JSON.
  nlohmann::json sections = nlohmann::json::object();
  bool survival() const { return type == "Survival"; }
};

/// Everything one peer saw of the match.
struct PeerView {
  int peer = 0;              ///< the peer's index in the run
  std::string nickname;      ///< the nickname its player chose
  std::string room;          ///< the room it played its match in; "" when it played none
  bool privateRoom = false;  ///< that room was a private one (friends who met by its code)
  int join = 0;              ///< its own join number there
  /// The most players it saw in the room from the room's close to the first round: the
  /// match's player count, which sets the places.
  int startPlayers = 0;
  /// Every (join number, nickname) pair its room list showed during the match, first seen first.
  std::vector<PlayerRef> shown;
  std::vector<RoundOutcome> rounds;  ///< the rounds it saw to their end, in order
  bool sawEnd = false;               ///< it was still in the match when the match ended
  std::optional<PlayerRef> winner;   ///< the winner it saw, if it saw the end
  /// It left the match by a fault after this many rounds; compared on those only.
  std::optional<std::size_t> faultedAfter;
  /// When the fault struck, seconds on the peer's own clock (the one its chat lines are
  /// stamped with).
  std::optional<double> faultedAt;
  /// The run's worst delay of a message relayed through the room (two hops, a retransmission
  /// on each when the link loses datagrams), seconds: what a peer sent within this long of a
  /// fault may not have reached the other side.
  double relayDelay = 0;
  /// Fields added by report sections, written beside the player in its room's JSON.
  nlohmann::json sections = nlohmann::json::object();
  /// What a report section keeps for this peer from frame to frame beside its fields (what it
  /// last wrote, so that a frame that changed nothing writes nothing), by section. Never
  /// reported or compared.
  std::map<const void*, std::shared_ptr<void>> sectionState;

  /// "CleoBot (peer 2)", for messages.
  std::string Label() const;
  /// The state `section` keeps for this peer, made on first use.
  template <class T>
  T& StateOf(const void* section) {
    std::shared_ptr<void>& slot = sectionState[section];
    if (!slot) slot = std::make_shared<T>();
    return *static_cast<T*>(slot.get());
  }
};

/// A player of a room: its join number, the nickname its owner chose, and its peer.
struct RoomPlayer {
  int join = 0;
  std::string name;
  int peer = 0;
  nlohmann::json sections = nlohmann::json::object();  ///< its peer's view's sections
};

/// One room's match.
struct RoomReport {
  std::string room;
  std::vector<RoomPlayer> players;   ///< by join number
  int startPlayers = 0;              ///< players when the match started
  std::vector<int> peers;            ///< indices into the match's views, in peer order
  std::vector<RoundOutcome> rounds;  ///< as the peer that saw the most of it saw them
  std::optional<PlayerRef> winner;
  bool ended = false;                ///< some peer of the room saw the match end
  bool privateRoom = false;          ///< a private room: a party of friends met in it by code
  nlohmann::json sections = nlohmann::json::object();

  /// The nickname that the owner of `join` chose, or nothing for a join number not in the room.
  const RoomPlayer* Player(int join) const;
};

struct MatchReport {
  int players = 0;
  std::uint64_t seed = 0;
  double simulatedSeconds = 0;
  std::vector<RoomReport> rooms;
  std::vector<int> withoutMatch;  ///< peers that played no round
  /// The first disagreement or broken rule the referee found ("room 123: ..."), if any.
  std::optional<std::string> failure;
  nlohmann::json sections = nlohmann::json::object();
};

/// Groups the views into rooms (in the order of their first peer) and summarises each: its
/// players, and the rounds and winner of the peer that saw the most of it.
MatchReport Summarise(const std::vector<PeerView>& views, int players, std::uint64_t seed);

/// The first disagreement between two peers of one room, named for a human ("round 2: peer
/// AdaBot (peer 0) saw ... while peer BoBot (peer 1) saw ..."), or nothing when they agree.
/// Peers are compared only on the rounds they both saw, the winner only between peers that saw
/// the end. Qualified players are compared in order on races (the relay order is the same for
/// everybody) and as sets on survival maps; the eliminated as sets. Round lengths are not
/// compared: each peer ends a round on its own clock. Names are the referee's business. A
/// player whose own peer faulted within one worst relay delay (`PeerView::relayDelay`) of the moments
/// the two peers settled a round is left out of that round's comparison, and of the winner's:
/// whether it was still there is not something both could have seen.
std::optional<std::string> FindDisagreement(const RoomReport& room, const std::vector<PeerView>& views);

/// "#3 CleoBot"; "#3 \"\"" for an empty name.
std::string Describe(const PlayerRef& player);
std::string Describe(const std::vector<PlayerRef>& players);

/// A table per round of each room and its winner line, for the terminal.
std::string FormatReport(const MatchReport& report);
nlohmann::json ToJson(const MatchReport& report);

}  // namespace scramble::sim
