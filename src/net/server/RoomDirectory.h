#pragma once
/// `RoomDirectory`: what the workers of a region share about its rooms.
///
/// A room lives on exactly one worker: that worker's `RoomServer`, on its own thread with its own
/// ENet host and port, relays the room's traffic without taking any lock and without asking the
/// directory. The directory holds only what every worker must see the same way:
///   - room names, unique across the region, and the worker each room lives on;
///   - each room's flags and seats (players plus seats reserved for players on their way), so
///     that a random join and the room list span every worker and a room never overfills;
///   - the connections of each worker, so that new rooms and new connections go where there is
///     room;
///   - where each player that may take its place back over a new connection lives (its resume
///     token's place), so that a reconnect reaching another worker is sent on to the right one;
///   - the reservations of redirects: a worker that sends a client to another worker reserves a
///     seat (or, for a new room, its name) there and hands the client a token for it. A token is
///     good once, for one user, at one worker, for a few seconds; the directory holds a bounded
///     number of them and gives an expired one's seat or name back.
///
/// This is the seam between the workers and where the shared state lives. `InProcessDirectory`
/// keeps it in the memory of one server process (its workers, the simulation, the tests);
/// another implementation may keep it for the processes of a whole region. Workers are named by
/// numbers: this process's own workers are 0 .. workers()-1; an implementation that spans
/// processes names the others' workers with numbers of its own past those.
///
/// Implementations are thread-safe: every worker thread calls them. Times are seconds on the
/// clock that every worker of the process shares (passed in, never read here).
///
/// The process's own workers and their hosts (ports, connection counts per host) are kept here
/// too, the same for every implementation: they are set before the workers start and counted
/// with atomics.

#include "net/wire/Messages.h"
#include "net/server/Transport.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace scramble::net {

/// Where clients reach a worker. An empty host means: the host the client already reached.
struct WorkerAddress {
  std::string host;
  std::uint16_t port = 0;
};

/// A seat or a room name held for a client that follows a redirect.
struct Reservation {
  enum class Kind : std::uint8_t { Seat, Name };
  Kind kind = Kind::Seat;
  std::string room;
  std::uint64_t roomId = 0;  ///< the directory's id of the room (names can come back)
  std::size_t worker = 0;    ///< where the room lives
  std::string userId;        ///< only this user may use it
  bool inLobby = false;      ///< the client was in the lobby where it asked
  double expires = 0;
};

class RoomDirectory {
 public:
  struct Limits {
    std::uint32_t maxRooms = 20000;           ///< across every worker
    std::uint32_t maxReservations = 4096;     ///< redirect tokens not yet used
    double tokenLifetime = 10;                ///< seconds a token holds its seat or name
    std::uint32_t maxConnectionsPerWorker = 4000;
    /// A new room stays on the worker asked unless that worker's seated players exceed the
    /// emptiest worker's by more than this.
    std::uint32_t placementSlack = 30;
  };

  /// `workers`: this process's own workers.
  RoomDirectory(std::size_t workers, Limits limits);
  virtual ~RoomDirectory() = default;
  RoomDirectory(const RoomDirectory&) = delete;
  RoomDirectory& operator=(const RoomDirectory&) = delete;

  /// This process's own workers.
  std::size_t workers() const { return workers_.size(); }
  const Limits& limits() const { return limits_; }

  // --- this process's hosts (set before the workers start, read-only afterwards) ------------------
  /// Where worker `worker` is reached (its first, or only, host).
  void SetAddress(std::size_t worker, WorkerAddress address);
  /// Another host (port) of the same worker; returns its number within the worker.
  std::size_t AddHost(std::size_t worker, WorkerAddress address);
  /// Transport connections per host, counted by whoever runs the hosts.
  void HostConnectionOpened(std::size_t worker, std::size_t host);
  void HostConnectionClosed(std::size_t worker, std::size_t host);
  const WorkerAddress& hostAddress(std::size_t worker, std::size_t host) const {
    return workers_[worker]->hosts[host]->address;
  }
  std::uint32_t hostConnections(std::size_t worker, std::size_t host) const {
    return workers_[worker]->hosts[host]->connections.load(std::memory_order_relaxed);
  }
  /// Connections of one of this process's workers.
  void ConnectionOpened(std::size_t worker);
  void ConnectionClosed(std::size_t worker);
  std::uint32_t connections(std::size_t worker) const;

  // --- taking players ----------------------------------------------------------------------------
  /// A draining process takes no new rooms or joins; its running rooms carry on.
  virtual void SetDraining(bool draining) { draining_.store(draining); }
  bool draining() const { return draining_.load(); }
  /// Why this process takes no new rooms or joins now (draining, or cut off from the directory
  /// of its region); empty when it does.
  virtual std::string Unavailable() const;

  // --- where clients go --------------------------------------------------------------------------
  /// Where a redirect sends a client bound for `worker` (of this process: its host with the
  /// fewest connections).
  virtual WorkerAddress address(std::size_t worker) const;
  /// The worker other than `except` with the fewest connections and a free slot, if any.
  virtual std::optional<std::size_t> RoomiestWorker(std::size_t except) const;
  /// Where a new room asked for on `worker` goes: that worker, unless another with a free
  /// connection slot seats fewer players by more than the placement slack (then the one that
  /// seats the fewest; in a region, on whichever node). Seats held only by redirect tokens do
  /// not count.
  virtual std::size_t PlaceRoom(std::size_t worker) const = 0;

  // --- rooms -----------------------------------------------------------------------------------
  /// Why a change was not made. `Unavailable`: the directory cannot be reached or this process
  /// takes no new players now (draining, or cut off from the region); nothing was changed.
  enum class AddResult : std::uint8_t { Added, NameTaken, TooManyRooms, Unavailable };
  /// Registers a room on `worker` with one reserved seat (its creator's). A `pending` room is
  /// held for a creator on its way to that worker: it takes its name but is not listed or
  /// joined until `ActivateRoom`. `id` is set to the room's id (ascending: older rooms are lower).
  virtual AddResult AddRoom(const std::string& name, std::size_t worker, const std::string& appVersion, bool open,
                            bool visible, std::uint32_t maxPlayers, bool pending, std::uint64_t& id) = 0;
  /// A pending room whose creator arrived: listed and joinable from now on. False if it is gone.
  virtual bool ActivateRoom(const std::string& name, std::uint64_t id, bool open, bool visible,
                            std::uint32_t maxPlayers) = 0;
  virtual void RemoveRoom(const std::string& name, std::uint64_t id) = 0;
  virtual void SetFlags(const std::string& name, std::uint64_t id, bool open, bool visible) = 0;
  /// A reserved seat became a player in the room.
  virtual void SeatTaken(const std::string& name, std::uint64_t id) = 0;
  /// A player left the room.
  virtual void SeatFreed(const std::string& name, std::uint64_t id) = 0;
  /// A name that no room has: "room-" and a number.
  virtual std::string NewRoomName() = 0;

  struct Found {
    std::string name;
    std::uint64_t id = 0;
    std::size_t worker = 0;
  };
  /// The oldest open, visible, live room of `appVersion` with a free seat, on `worker` or on a
  /// worker with a free connection slot; a seat is reserved in it.
  virtual std::optional<Found> ReserveRandomSeat(const std::string& appVersion, std::size_t worker) = 0;
  enum class NamedSeat : std::uint8_t { Reserved, NoSuchRoom, Closed, Full };
  /// A seat in the live room called `name` of `appVersion`, visible or not, if it is open and
  /// not full (a room on another worker also needs a free connection slot there); `found`
  /// names it. A room of another app version reads as no such room.
  virtual NamedSeat ReserveNamedSeat(const std::string& name, const std::string& appVersion, std::size_t worker,
                                     Found& found) = 0;
  /// Visible live rooms of `appVersion`, oldest first, at most `max`.
  virtual std::vector<ListedRoom> List(const std::string& appVersion, std::size_t max) const = 0;

  // --- redirect tokens -------------------------------------------------------------------------
  /// 128 bits from the kernel's generator, in hex: cannot be guessed from the ones a client saw.
  static std::string RandomToken();
  /// A token for `reservation` (whose seat or pending room the caller already reserved), issued
  /// by connection `issuer` of worker `issuerWorker`: a newer token of the same issuer replaces
  /// its older one. Nullopt when too many are outstanding; the reservation is then given back.
  virtual std::optional<std::string> Issue(Reservation reservation, std::size_t issuerWorker, ConnectionId issuer) = 0;
  enum class RedeemResult : std::uint8_t { Ok, Unknown, Expired, OtherWorker, OtherUser };
  /// Takes the token's reservation for `userId` at `worker`. Only Ok consumes the token (an
  /// expired one is given back at once).
  virtual RedeemResult Redeem(std::string_view token, std::size_t worker, std::string_view userId, double now,
                              Reservation& out) = 0;
  /// Gives a reservation's seat or pending room back.
  virtual void Release(const Reservation& reservation) = 0;
  /// Gives back the reservations of expired tokens.
  virtual void Sweep(double now) = 0;

  // --- resume tokens ------------------------------------------------------------------------------
  /// Where the player a resume token takes back is: that user's player `actor` in room `room`
  /// (`roomId`), on `worker` (which alone holds its state and checks the token in full).
  struct ResumePlace {
    std::string userId;
    std::string room;
    std::uint64_t roomId = 0;
    std::int32_t actor = 0;
    std::size_t worker = 0;
  };
  /// Makes a resume token of a player on one of this process's workers findable from every
  /// worker of the region, so that a reconnect that reaches another one is sent on to it. Held
  /// until `ForgetResume` (the token was used, or its player left or was dropped) or until the
  /// process is gone from the region.
  virtual void PublishResume(const std::string& token, const ResumePlace& place) = 0;
  virtual void ForgetResume(const std::string& token) = 0;
  /// The place of a published token on a live worker, if any.
  virtual std::optional<ResumePlace> FindResume(std::string_view token) const = 0;

  // --- what it holds -------------------------------------------------------------------------------
  virtual std::size_t roomCount() const = 0;
  virtual std::size_t outstandingTokens() const = 0;
  /// Players plus reserved seats of a room (0 if there is none).
  virtual std::uint32_t SeatsOf(const std::string& name) const = 0;

 protected:
  /// A free connection slot on one of this process's workers.
  bool HasFreeSlot(std::size_t worker) const;

 private:
  struct Host {
    WorkerAddress address;
    std::atomic<std::uint32_t> connections{0};
  };
  struct Worker {
    std::vector<std::unique_ptr<Host>> hosts;
    std::atomic<std::uint32_t> connections{0};
  };

  Limits limits_;
  std::vector<std::unique_ptr<Worker>> workers_;
  std::atomic<bool> draining_{false};
};

}  // namespace scramble::net
