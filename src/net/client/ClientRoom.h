#pragma once
/// `ClientRoom`: a client's copy of the room it is in, kept from the server's messages.
///
/// Players are kept by join number, so the list reads sorted. A player who left is moved to
/// `departed` with what was last known of it (nickname, properties), so that records that still
/// hold its handle can read them; it is no longer in the room's list.
///
/// `revision()` goes up with every change of the copy, so that a reader that looks at the whole
/// room every frame (the match report) can tell at once that nothing changed since its last look.
/// Whoever changes the fields directly calls `Touch()`; the member functions do it themselves.

#include "net/wire/Messages.h"

#include <cstdint>
#include <map>
#include <string>

namespace scramble::net {

struct ClientPlayer {
  std::int32_t actor = 0;
  std::string nickname;
  bool inactive = false;
  Table properties;
};

class ClientRoom {
 public:
  /// Replaces everything with a joined room's snapshot.
  void Reset(const JoinedRoom& joined);
  void Clear();

  std::string name;
  bool open = true;
  bool visible = true;
  int maxPlayers = 0;
  Table properties;
  std::int32_t master = 0;
  std::int32_t local = 0;
  double streamPhase = 0;  ///< fraction of a serialization tick, [0, 1)
  std::map<std::int32_t, ClientPlayer> players;
  std::map<std::int32_t, ClientPlayer> departed;

  void Add(const PlayerInfo& info);
  /// Moves a player to `departed`; whether it was there.
  bool Remove(std::int32_t actor);
  /// A player in the room, or one who left it; nullptr for an unknown actor.
  const ClientPlayer* Find(std::int32_t actor) const;
  ClientPlayer* FindPresent(std::int32_t actor);

  /// Changes with every change of the copy (it never comes back to an earlier value, not even
  /// across `Clear` and `Reset`).
  std::uint64_t revision() const { return revision_; }
  /// Marks a change made to the fields directly.
  void Touch() { ++revision_; }

 private:
  std::uint64_t revision_ = 1;
};

/// A change set (Null values remove keys) split into what the wire carries.
PropertyChanges SplitChanges(const Table& changeSet);
/// The wire's changes as a change set: removed keys as Null entries.
Table JoinChanges(const PropertyChanges& changes);
/// Applies wire changes to a table.
void Apply(Table& table, const PropertyChanges& changes);

}  // namespace scramble::net
