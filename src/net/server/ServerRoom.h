#pragma once
/// `ServerRoom`: one room as the server keeps it.
///
/// Players in join order (join numbers from 1, never reused in the room), the master client,
/// open/visible/maximum players, the room's properties, the networked views that exist and who
/// owns them, the cache that a joining player is sent (creations and buffered RPCs, in arrival
/// order) and the state-stream window that batches the players' stream updates. It holds no
/// connections of its own and sends nothing: `RoomServer` does the messaging.

#include "net/wire/Messages.h"
#include "net/server/Transport.h"

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace scramble::net {

struct RoomPlayer {
  std::int32_t actor = 0;  ///< join number
  ConnectionId connection = kNoConnection;
  std::string nickname;
  std::string userId;
  Table properties;
  std::uint32_t propertyBytes = 0;  ///< encoded size of `properties`
  bool inactive = false;
};

/// A message kept for players who join later.
struct CachedEvent {
  enum class Kind : std::uint8_t { Creation, BufferedRpc };
  Kind kind = Kind::Creation;
  std::int32_t actor = 0;  ///< the creator or the RPC's sender
  ViewId view = 0;
  Bytes message;           ///< the encoded relay, sent as it is
};

/// Stream updates of one tick, latest per view, waiting to be sent as one batch per recipient.
struct StreamWindow {
  struct Entry {
    std::int32_t sender = 0;
    Bytes encoded;  ///< a StreamRelayEntry's fields
    double arrived = 0;
  };
  bool open = false;
  double openedAt = 0;
  std::map<ViewId, Entry> entries;
  std::set<std::int32_t> contributed;  ///< players who sent in this window
  std::set<std::int32_t> expected;     ///< players who sent in the previous one
};

class ServerRoom {
 public:
  ServerRoom(std::string name, std::string appVersion, std::uint64_t age, const CreateRoom& options,
             std::uint32_t maxPlayers);

  const std::string& name() const { return name_; }
  const std::string& appVersion() const { return appVersion_; }
  /// Creation order within the server: lower is older.
  std::uint64_t age() const { return age_; }

  bool open = true;
  bool visible = true;
  std::uint32_t maxPlayers = 0;
  Table properties;
  std::uint32_t propertyBytes = 0;
  std::int32_t master = 0;
  /// The room's place in the serialization tick, in 1/65536 (see JoinedRoom::streamPhase).
  std::uint32_t streamPhase = 0;

  // --- players ------------------------------------------------------------------------------
  /// Adds a player with the next join number; the first player becomes master.
  RoomPlayer& AddPlayer(ConnectionId connection, std::string nickname, std::string userId);
  /// Removes a player with everything it left in the room: its networked views, its cached
  /// creations and buffered RPCs (and those on its views), its stream entries. Returns whether
  /// the master changed.
  bool RemovePlayer(std::int32_t actor);
  RoomPlayer* FindPlayer(std::int32_t actor);
  const std::vector<RoomPlayer>& players() const { return players_; }
  std::vector<RoomPlayer>& players() { return players_; }
  bool empty() const { return players_.empty(); }
  /// No one can join: at the room's size, or out of join numbers.
  bool full() const;
  /// Gives the master role to the active player with the lowest join number (the current master
  /// keeps it while active). Returns whether it changed. With no active player it stays.
  bool ReassignMaster();

  /// Connections of the players, except `except`; only active players when `activeOnly`.
  std::vector<ConnectionId> Connections(std::int32_t except = 0, bool activeOnly = false) const;

  // --- views ----------------------------------------------------------------------------------
  /// Live networked views and their owners.
  std::map<ViewId, std::int32_t> views;
  /// The owner of a view: the creator of a networked view, the master for a scene view, 0 for
  /// a networked view that does not exist.
  std::int32_t OwnerOf(ViewId view) const;

  // --- cache ----------------------------------------------------------------------------------
  const std::vector<CachedEvent>& cache() const { return cache_; }
  std::size_t cachedBytes() const { return cachedBytes_; }
  /// Whether `actor` may add an event of `bytes` to a cache of at most `maxEvents` and
  /// `maxBytes`: each seat of the room has an equal share that no other player can take.
  bool CanCache(std::int32_t actor, std::size_t bytes, std::uint32_t maxEvents, std::uint32_t maxBytes) const;
  struct CacheUse {
    std::size_t events = 0;
    std::size_t bytes = 0;
  };
  /// What one player's cached events take (creations and buffered RPCs it sent).
  CacheUse CacheUseOf(std::int32_t actor) const;
  void Cache(CachedEvent event);
  /// Drops the cached events of one view (its creation and its buffered RPCs).
  void DropView(ViewId view);
  /// Drops every networked view and the cached events on networked views.
  void DropAllNetworked();

  StreamWindow stream;
  /// Forgets a player's part in the stream window.
  void DropFromStream(std::int32_t actor);

  /// What a joining player is told about the room.
  JoinedRoom Snapshot(std::int32_t localActor, double serverTime) const;

 private:
  template <class Pred>
  void DropCacheIf(Pred pred);

  std::string name_;
  std::string appVersion_;
  std::uint64_t age_;
  std::int32_t nextActor_ = 1;
  std::vector<RoomPlayer> players_;  // ascending join numbers
  std::vector<CachedEvent> cache_;
  std::size_t cachedBytes_ = 0;
  std::map<std::int32_t, CacheUse> cacheUse_;
};

}  // namespace scramble::net
