#pragma once
/// `RoomServer`: one region's room server, independent of any transport.
///
/// The hosting transport reports connections, messages and disconnects, and calls `Tick`
/// regularly (every few milliseconds); the server answers through the `ServerLink`. Time is
/// passed in with every call (seconds on the host's monotonic clock) and is the server time
/// that clients see. Single-threaded: the host calls it from one thread.
///
/// What it enforces, whatever a client sends:
///   - every message is decoded with bounds; a malformed or oversized one gets the sender a
///     refusal and a disconnect, and nothing of it reaches the room;
///   - per-client rate limits (messages and bytes); a dropped message is refused, and a client
///     that keeps flooding is disconnected;
///   - a player sets only its own properties; any player may close or hide its room, and only
///     the master client opens or shows it, sets room properties, hands the master role over
///     and destroys all;
///   - a state stream, an RPC or a networked destroy on a networked object's view is accepted
///     only from the view's owner; a stream on a scene view only from the master client.
/// Every refusal is logged with its reason and answered to the sender (answers are rate
/// limited too).
///
/// A server process may run several of these, one per worker thread, each on its own transport
/// host; they share a `RoomDirectory` (names, random join, room list, seats, loads). A request
/// that another worker serves (the room found by a random join lives there, or a new room is
/// placed there) is answered with a `Redirect` carrying a token that holds the seat or the name
/// for the client on its way. A server built without a directory has one of its own.

#include "net/wire/MessageCodec.h"
#include "net/server/LogLimiter.h"
#include "common/TokenBucket.h"
#include "net/server/RoomDirectory.h"
#include "net/server/ServerRoom.h"
#include "net/server/ServerSettings.h"
#include "net/server/Transport.h"

#include <algorithm>
#include <array>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>

namespace scramble::net {

/// Slots of `ServerStats::refusedFor`: the wire reasons of each range, in order.
inline constexpr std::size_t kReasonSlots = 64;
constexpr std::size_t ReasonSlot(Reason r) {
  const int code = static_cast<int>(r);
  if (code >= 3000) return 48 + static_cast<std::size_t>(std::min(code - 3000, 15));
  if (code >= 2000) return 32 + static_cast<std::size_t>(std::min(code - 2000, 15));
  return static_cast<std::size_t>(std::clamp(code - 1000, 0, 31));
}
/// The wire reason of a slot (None for a slot that no reason has).
Reason ReasonOfSlot(std::size_t slot);

/// What a server's rooms hold now (counted when asked: a walk over the rooms).
struct RoomCensus {
  std::size_t lobby = 0;    ///< open rooms: taking players, the match not started
  std::size_t inMatch = 0;  ///< closed rooms: their match has started
  std::size_t players = 0;  ///< players in rooms, connected
  std::size_t inactive = 0;  ///< players in rooms marked inactive (silent, or held for a resume)
};

struct ServerStats {
  std::uint64_t messagesIn = 0;
  std::uint64_t bytesIn = 0;
  std::uint64_t messagesOut = 0;  ///< messages handed to the link, one per recipient
  std::uint64_t bytesOut = 0;
  std::uint64_t streamEntriesIn = 0;
  std::uint64_t streamBatchesOut = 0;  ///< state-stream datagrams, one per recipient per batch
  double streamWaitSeconds = 0;        ///< summed over relayed entries: arrival to batch sent
  /// Relayed stream entries by how long they waited for their batch, in steps of
  /// kStreamWaitStep seconds; the last bucket holds every longer wait.
  static constexpr double kStreamWaitStep = 0.00025;
  std::array<std::uint64_t, 80> streamWaits{};
  std::uint64_t refusals = 0;
  /// Every refusal a client was sent (a request refused, a connection refused, a disconnect for
  /// misbehaviour), by its wire reason: slot `ReasonSlot(reason)`.
  std::array<std::uint64_t, kReasonSlots> refusedFor{};
  std::uint64_t expelled = 0;      ///< disconnected for misbehaviour
  std::uint64_t rateLimited = 0;   ///< messages dropped by the rate limits
  std::uint64_t connectionsRefused = 0;  ///< closed at connect: address or server full, connect rate
  std::uint64_t idleClosed = 0;          ///< closed for staying outside any room too long
  std::uint64_t evicted = 0;             ///< idle lobby connections closed to make room
  std::uint64_t logLinesDropped = 0;     ///< log lines over the log rate limit
  std::uint64_t redirects = 0;           ///< requests and connections sent to another worker
  std::uint64_t tokensRedeemed = 0;      ///< redirected clients that arrived with a good token
  std::uint64_t tokensRefused = 0;       ///< unknown, used, expired or misplaced tokens
  std::uint64_t tokensReleased = 0;      ///< tokens given back as the connection they went to closed
  std::uint64_t sendsFailed = 0;         ///< messages the transport could not queue
  std::uint64_t joinsPaced = 0;          ///< joins refused for the bytes they would re-send
  std::uint64_t held = 0;                ///< players whose connection ended, held for a resume
  std::uint64_t resumed = 0;             ///< players who took their place back
  std::uint64_t resumesRefused = 0;      ///< bad resume tokens, or too much missed to catch up
  std::uint64_t resumesSentOn = 0;       ///< resumes redirected to the worker that holds the player

  /// Adds another server's counters (the workers of one process).
  void Add(const ServerStats& o) {
    messagesIn += o.messagesIn;
    bytesIn += o.bytesIn;
    messagesOut += o.messagesOut;
    bytesOut += o.bytesOut;
    streamEntriesIn += o.streamEntriesIn;
    streamBatchesOut += o.streamBatchesOut;
    streamWaitSeconds += o.streamWaitSeconds;
    for (std::size_t i = 0; i < streamWaits.size(); ++i) streamWaits[i] += o.streamWaits[i];
    refusals += o.refusals;
    for (std::size_t i = 0; i < refusedFor.size(); ++i) refusedFor[i] += o.refusedFor[i];
    expelled += o.expelled;
    rateLimited += o.rateLimited;
    connectionsRefused += o.connectionsRefused;
    idleClosed += o.idleClosed;
    evicted += o.evicted;
    logLinesDropped += o.logLinesDropped;
    redirects += o.redirects;
    tokensRedeemed += o.tokensRedeemed;
    tokensRefused += o.tokensRefused;
    tokensReleased += o.tokensReleased;
    sendsFailed += o.sendsFailed;
    joinsPaced += o.joinsPaced;
    held += o.held;
    resumed += o.resumed;
    resumesRefused += o.resumesRefused;
    resumesSentOn += o.resumesSentOn;
  }
};

class RoomServer : public ServerHandler {
 public:
  RoomServer(ServerSettings settings, ServerLink& link);
  /// Worker `worker` of a server whose workers share `directory`.
  RoomServer(ServerSettings settings, ServerLink& link, RoomDirectory& directory, std::size_t worker);
  ~RoomServer() override;
  RoomServer(const RoomServer&) = delete;
  RoomServer& operator=(const RoomServer&) = delete;

  /// A connection of unknown origin: only the server-wide limits apply to it.
  void OnConnected(ConnectionId id, double now) override;
  /// A connection from an IPv4 address: the per-address limits apply too.
  void OnConnectedFrom(ConnectionId id, std::uint32_t address, double now) override;
  void OnReceived(ConnectionId id, Channel channel, ByteSpan bytes, double now) override;
  /// The connection is gone (closed by the client or lost): the player leaves its room.
  void OnDisconnected(ConnectionId id, double now) override;
  /// A client whose connection was lost (`Timeout`), or that gave it up for a new one
  /// (`Resumed`), is held for a resume until its drop time; any other end (the client closed
  /// it, the transport closed it for what the client did) is a leave.
  void OnDisconnectedFor(ConnectionId id, Reason reason, double now) override;
  /// Inactivity, handshake timeouts and state-stream deadlines.
  void Tick(double now) override;
  void OnSendFailed(ConnectionId id, std::size_t bytes, double now) override;

  const ServerSettings& settings() const { return settings_; }
  const ServerStats& stats() const { return stats_; }
  std::size_t connectionCount() const { return clients_.size(); }
  std::size_t roomCount() const { return rooms_.size(); }
  /// Rooms by phase and the players in them.
  RoomCensus Census() const;
  const ServerRoom* FindRoom(std::string_view name) const;
  /// The room and join number of a connection (nullptr / 0 when not in a room).
  const ServerRoom* RoomOf(ConnectionId id, std::int32_t* actor = nullptr) const;
  RoomDirectory& directory() { return *directory_; }
  std::size_t worker() const { return worker_; }
  /// Directory limits that follow from server settings.
  static RoomDirectory::Limits DirectoryLimits(const ServerSettings& settings);

 private:
  struct Client;
  struct Issued {
    std::string token;
    std::size_t worker = 0;  ///< where it is good
  };
  struct AddressUse {
    std::uint32_t connections = 0;
    std::uint32_t tokens = 0;            ///< redirect tokens its connections hold
    TokenBucket connects;
    TokenBucket namedJoins;
    double lastConnect = 0;
  };

  // dispatch
  void Handle(Client& c, Hello& m);
  void Handle(Client& c, JoinLobby& m);
  void Handle(Client& c, JoinRandom& m);
  void Handle(Client& c, CreateRoom& m);
  void Handle(Client& c, LeaveRoom& m);
  void Handle(Client& c, SetPlayerProperties& m);
  void Handle(Client& c, SetRoomProperties& m);
  void Handle(Client& c, SetRoomFlags& m);
  void Handle(Client& c, SetNickname& m);
  void Handle(Client& c, SetMaster& m);
  void Handle(Client& c, RpcRequest& m);
  void Handle(Client& c, InstantiateRequest& m);
  void Handle(Client& c, DestroyRequest& m);
  void Handle(Client& c, DestroyAllRequest& m);
  void Handle(Client& c, StreamUpdate& m);
  void Handle(Client& c, TimeRequest& m);
  void Handle(Client& c, KeepAlive& m);
  void Handle(Client& c, ListRooms& m);
  void Handle(Client& c, JoinRoom& m);

  // rooms
  void EnterRoom(Client& c, ServerRoom& room, bool created);
  ServerRoom* LocalRoom(const std::string& name, std::uint64_t id);
  /// Sends the client to another worker with a token for `reservation` (already reserved);
  /// false (the reservation given back) when too many tokens are out.
  bool SendElsewhere(Client& c, Op op, Reservation reservation);
  /// Gives back a seat or name the client still holds from a redirect.
  void DropHeld(Client& c);
  void LeaveCurrentRoom(Client& c, bool tellClient);
  void SetInactive(ServerRoom& room, RoomPlayer& p, bool inactive);
  void AnnounceMaster(ServerRoom& room);
  ServerRoom* RoomFor(Client& c, Op op);
  RoomPlayer* PlayerFor(Client& c);
  void FlushStream(ServerRoom& room);
  void MaybeFlushStream(ServerRoom& room);

  // output
  template <class M>
  void SendTo(Client& c, const M& m, Channel channel = Channel::Reliable);
  void SendBytes(ConnectionId to, Channel channel, ByteSpan bytes);
  void SendMany(const std::vector<ConnectionId>& to, Channel channel, ByteSpan bytes);
  void Refuse(Client& c, Op op, Reason reason, std::string text);
  /// Counts a refusal sent to a client.
  void CountRefusal(Reason reason);
  void Expel(Client& c, Op op, Reason reason, std::string text);
  void DropClient(ConnectionId id, Reason reason);
  /// Closes a connection outside any room to make room for a new one: one of the address that
  /// holds the most connections, the longest outside a room among them. False if there is none.
  bool EvictLobbyConnection();
  /// Whether the client may be sent `room` as it enters it (its budget of join bytes).
  bool MayBeSent(Client& c, const ServerRoom& room);
  /// Gives back the redirect token the client was handed, if it is still out.
  void ReleaseIssued(Client& c);

  void ForgetClient(std::unordered_map<ConnectionId, std::unique_ptr<Client>>::iterator it);
  /// Gives back what the client's connection takes: its address's count, a held seat, its slot.
  void ReleaseConnection(Client& c);

  // taking a place back over a new connection (RoomServerResume.cpp)
  /// The connection of a player in a room ended without a leave: the player is marked inactive
  /// and held until the drop time. False when it cannot be held (it leaves as before).
  bool Hold(std::unordered_map<ConnectionId, std::unique_ptr<Client>>::iterator it);
  /// What became of a Hello with a resume token. `Resumed`: `c` took the place back (its
  /// Welcome is sent); `SentOn`: the player lives on another worker, where `c` was redirected
  /// (and closed); `Refused`: `why` says why.
  enum class ResumeOutcome : std::uint8_t { Resumed, SentOn, Refused };
  ResumeOutcome Resume(Client& c, const Hello& m, std::string& why);
  /// A token this worker did not issue (or no longer holds): the region's directory may know
  /// the worker that holds its player.
  ResumeOutcome SendOnToHolder(Client& c, const Hello& m, std::string& why);
  void IssueResumeToken(Client& c);
  void ForgetResumeToken(Client& c);
  /// The directory learns (or forgets) where the player of the client's resume token is.
  void PublishResumeToken(Client& c);
  void UnpublishResumeToken(Client& c);
  /// Held players whose drop time came leave their rooms.
  void DropExpiredHolds();
  /// Numbers (and keeps) a reliable message to each recipient that counts them.
  void Count(std::span<const ConnectionId> to, ByteSpan bytes);
  Client* FindClient(ConnectionId id);
  void Log(std::string text);
  std::string Describe(const Client& c) const;

  ServerSettings settings_;
  ServerLink& link_;
  std::unique_ptr<RoomDirectory> ownDirectory_;
  RoomDirectory* directory_ = nullptr;
  std::size_t worker_ = 0;
  ServerStats stats_;
  // Reads each client message into the storage of the last one of its kind (the steady stream
  // of updates is read without allocating).
  ClientMessageDecoder decoder_;
  double now_ = 0;
  double nextSweep_ = 0;
  double nextStreamDeadline_ = 0;  // no open stream window times out before this
  std::unordered_map<ConnectionId, std::unique_ptr<Client>> clients_;
  /// Players whose connection ended, by that connection's id, held until their drop time.
  std::unordered_map<ConnectionId, std::unique_ptr<Client>> holds_;
  std::unordered_map<std::string, ConnectionId> resumeTokens_;
  std::map<std::string, std::unique_ptr<ServerRoom>, std::less<>> rooms_;
  std::unordered_map<std::uint32_t, AddressUse> addresses_;
  std::shared_ptr<LogLimiter> logLimiter_;
};

}  // namespace scramble::net
