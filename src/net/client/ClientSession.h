#pragma once
/// `ClientSession`: the room client's connection to its region's server and where it stands
/// there.
///
/// - The connection: connecting with the stored settings and a user id, the `Hello` and its
///   `Welcome`, the end of the connection (asked for, by the transport, or by the server) with
///   its cause.
/// - Liveness and the clock: time requests for the server clock, a reliable keep-alive every
///   second, and the end of a connection the server has been silent on for `serverTimeout`.
/// - The requests that move this peer between the lobby and rooms (join the lobby, join a random
///   room, create a room, leave it) and the server's answers to them, which change `state`.
/// - The one way out to the server: every message is decoded here before it is sent, so what
///   the server would refuse (and disconnect this peer for) is refused locally instead.
/// - Following the server elsewhere: a request that another worker of the server serves is
///   answered with a `Redirect`; the session opens a connection to that worker while the old one
///   stays up, says `Hello` there with the same user, nickname and the redirect's token, sends
///   the request again and moves over at that worker's `Welcome`. The game sees only the answer
///   to its request (or, if the worker cannot be reached, the request's normal failure). A
///   redirect of the connection itself (a full worker) is followed while connecting
///   (ClientSessionMove.cpp).
/// - Taking its place back (ClientSessionResume.cpp): when the connection of a player in a room
///   ends (the transport lost it, or the server fell silent), the session connects again at
///   once to the worker it was on and says `Hello` with the resume token of its last `Welcome`.
///   The server re-attaches the new connection to the same player and sends what the old one
///   never delivered; the session sends again what the server never had (each end numbers its
///   reliable messages after the Welcome and keeps them until the other end has them). The
///   game sees no leave and no join, only the inactive mark, if the server set one, going
///   away. A refused resume (or none within the hold) ends the connection as before. A
///   reconnect that reaches a worker or node other than the one holding the player (behind a
///   region's one address, or sent on from a full worker) is redirected there and followed.
///
/// What arrives is decoded and queued in the `ClientInbox`; the session handles the answers
/// that concern it when the inbox delivers them. Entering and leaving a room concerns the rest
/// of the client too: it is told through `RoomMembership` before anybody is notified.

#include "net/client/ClientInbox.h"
#include "net/client/ClientSupport.h"
#include "net/wire/MessageCodec.h"
#include "net/client/ServerClock.h"
#include "net/wire/ReliableBacklog.h"
#include "net/server/Transport.h"
#include "platform/room.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace scramble::net {

/// What the parts of the client above the session do as this peer enters or leaves a room.
class RoomMembership {
 public:
  virtual ~RoomMembership() = default;
  /// A room's snapshot arrived; nobody has been told of the room yet.
  virtual void OnEnteredRoom(const JoinedRoom& joined) = 0;
  /// This peer is out of its room (it left, or the connection ended); nobody has been told.
  virtual void OnLeftRoom() = 0;
};

class ClientSession {
 public:
  ClientSession(World& world, ClientLog log, ClientInbox& inbox, RoomMembership& membership);
  ~ClientSession();

  void SetConnector(std::shared_ptr<ClientConnector> connector) { connector_ = std::move(connector); }
  void SetStoredSettings(AppSettings settings) { stored_ = std::move(settings); }
  const AppSettings& storedSettings() const { return stored_; }
  void SetAuthUserId(std::string userId) { userId_ = std::move(userId); }
  const std::string& authUserId() const { return userId_; }
  /// The clock the session reads (seconds): its polls, time-outs, pings and keep-alives. By
  /// default the world's real-time clock.
  using LocalClock = std::function<double()>;
  void SetClock(LocalClock clock) { localClock_ = std::move(clock); }

  // --- the connection --------------------------------------------------------------------------
  bool ConnectUsingSettings(const AppSettings& settings);
  void Disconnect();
  ClientState state() const { return state_; }
  bool IsConnected() const;
  bool IsConnectedAndReady() const;
  bool InRoom() const { return state_ == ClientState::Joined; }
  /// A lost connection is being replaced: the player is still in its room.
  bool resuming() const { return resume_.has_value(); }
  /// Redirects to another worker or node, over the session's life: those followed, and the
  /// requests or connects given up for being sent on too many times (a loop).
  struct Redirects {
    std::uint64_t followed = 0;
    std::uint64_t givenUp = 0;
    int mostHops = 0;  ///< the most followed for one request or connect
  };
  const Redirects& redirects() const { return redirects_; }
  std::string CloudRegion() const;
  void SetServerTimeout(double seconds) { serverTimeout_ = seconds; }
  double serverTimeout() const { return serverTimeout_; }

  // --- between the lobby and rooms -------------------------------------------------------------
  bool JoinLobby();
  bool JoinRandomRoom();
  bool CreateRoom(std::string_view name, const RoomOptions& options);
  /// Enters the room of that name, visible or not: OnJoinedRoom or OnJoinRoomFailed follows.
  bool JoinRoom(std::string_view name);
  bool LeaveRoom();

  // --- the local player's nickname (carried by the Hello, and sent whenever it changes) ---------
  const std::string& nickname() const { return nickname_; }
  /// Stores and sends a new nickname; false (logged) when it is too long.
  bool SetNickname(std::string nickname);

  /// The server's clock, as estimated from round trips.
  double Time() { return clock_.Now(LocalTime()); }

  // --- the frame -------------------------------------------------------------------------------
  /// Takes what the transport has, decoded, into the inbox; then ends a connection that took too
  /// long to open or has gone silent (queued in order, like a transport's end).
  void Receive();
  /// Whether there is a live connection to the server (pings, keep-alives, streams).
  bool linkUp() const { return connection_ && IsConnected() && !resume_; }
  /// Time requests and the keep-alive, when they are due.
  void SendLiveness();
  void Flush();

  // --- the server's answers --------------------------------------------------------------------
  void OnTransportClosed(Reason reason);
  void On(Welcome& m);
  void On(JoinedLobby& m);
  void On(JoinRandomFailed& m);
  void On(RoomCreated& m);
  void On(CreateRoomFailed& m);
  void On(JoinRoomFailed& m);
  void On(JoinedRoom& m);
  void On(LeftRoom& m);
  void On(Refusal& m);
  void On(KeepAliveReply&) {}
  void On(TimeReply&) {}  // taken by the clock as it arrives
  void On(Redirect&) {}   // taken as it arrives
  void On(RoomList&) {}   // the game asks for no room lists

  // --- sending ---------------------------------------------------------------------------------
  /// Encodes `m` and checks it as the server will; nothing (logged) if the server would refuse it.
  std::optional<Bytes> Prepare(const ClientMessage& m);
  /// Prepares and sends; false if it was refused here. Without a connection it goes nowhere.
  bool Send(const ClientMessage& m, Channel channel = Channel::Reliable);
  /// Sends what `Prepare` made (reliable).
  void SendPrepared(const Bytes& bytes);

 private:
  double LocalTime() const;
  void EndConnection(DisconnectCause cause);
  void GiveUp(Reason reason);
  /// Handles one event of the current connection; false when the rest of its events are moot.
  bool Take(TransportEvent& e);
  /// A redirect from the server: false when the rest of the connection's events are moot.
  bool Follow(const Redirect& r);
  void PollMove();
  /// The redirect could not be followed: the request fails as any refused one does.
  void AbandonMove(const std::string& why);
  void SendHello(ClientConnection& to, const std::string& token);

  // taking the place back
  /// Numbering starts again (a fresh connection's Hello went out).
  void NewChain();
  /// The connection of a player in a room ended for `why`: false when it cannot be resumed.
  bool StartResume(Reason why);
  void AttemptResume();
  void PollResume();
  void SendResumeHello();
  /// The Welcome that answers a resume: false when the rest of the connection's events are moot.
  bool TakeResumeWelcome(const Welcome& w);
  /// The resume failed: the connection ends as it would have without one.
  void AbandonResume(const std::string& why);

  World& world_;
  LocalClock localClock_;
  ClientLog log_;
  ClientInbox& inbox_;
  RoomMembership& membership_;
  std::shared_ptr<ClientConnector> connector_;
  std::unique_ptr<ClientConnection> connection_;
  AppSettings stored_;
  AppSettings current_;
  std::string userId_;
  std::string nickname_;
  std::string helloNickname_;  // the nickname that the Hello of this connection carried
  std::string region_;
  ClientState state_ = ClientState::Disconnected;
  ClientState beforeJoin_ = ClientState::ConnectedToMaster;
  double connectStarted_ = 0;
  bool created_ = false;
  double requestSent_ = 0;  // when the current join or creation went out
  bool joinAbandoned_ = false;  // a join timed out: its room, should it come, is left
  /// Answers still to come, on `on`, to joins that timed out: the server answers a
  /// connection's requests in order, so the next that many answers are theirs, not those of a
  /// join asked for since. Forgotten after a join time-out more (an answer that never comes).
  struct OwedAnswers {
    const ClientConnection* on = nullptr;
    std::uint32_t count = 0;
    double until = 0;
  };
  OwedAnswers owed_;
  /// A join that timed out is owed an answer on the current connection.
  void OweAnswer();
  /// `m` answers a join that timed out: it is dropped (a room it gave is left) and true.
  bool TakeOwedAnswer(ServerMessage& m);
  bool expelled_ = false;  // the server refused us for misbehaviour: the end follows
  ServerClock clock_;
  double nextPing_ = 0;
  double nextKeepAlive_ = 0;
  double lastHeard_ = 0;  // when the transport last reported anything
  double serverTimeout_ = 6;
  std::vector<TransportEvent> events_;
  /// The JoinRandom or CreateRoom on its way, sent again where a redirect leads.
  std::optional<ClientMessage> request_;
  int hops_ = 0;  // redirects followed for the current request or connect
  Redirects redirects_;
  /// Counts one more hop of the current request or connect; false past the bound.
  bool Hop();
  /// A worker of the region's server, as a redirect names it.
  struct Place {
    std::string host;
    std::uint16_t port = 0;
  };
  struct Move {
    std::unique_ptr<ClientConnection> connection;
    std::string token;
    std::string helloNickname;
    double started = 0;
    Place to;
  };
  std::optional<Move> move_;               // a redirect being followed
  std::optional<Reason> closedWhileMoving_;  // the old connection ended meanwhile
  std::vector<TransportEvent> moveEvents_;
  ClientMessageDecoder check_;  // checks what is sent as the server will read it

  std::optional<Place> worker_;  // where this connection went (none known: the region's address)
  std::string resumeToken_;      // from the last Welcome
  std::string roomName_;         // the room and join number a resume asks for
  std::int32_t actor_ = 0;
  bool counting_ = false;        // the Welcome arrived: reliable messages are numbered
  std::uint32_t received_ = 0;   // reliable messages from the server after the Welcome
  ReliableBacklog sentLog_;      // reliable messages to the server after the Hello
  struct Resume {
    Reason lost = Reason::None;  // why the connection ended, for the end if the resume fails
    double lostAt = 0;           // when the server was last heard
    double attemptStarted = 0;
    double nextAttempt = 0;
  };
  std::optional<Resume> resume_;
  /// A failed connect is tried again after this long; an attempt that has not been welcomed
  /// after kResumeAttemptTimeout is given up for a new one.
  static constexpr double kResumeRetry = 0.5;
  static constexpr double kResumeAttemptTimeout = 3;
  /// How long after it was last heard the server holds a player (its `dropAfter`): later, a
  /// resume could only be refused.
  static constexpr double kResumeWindow = 20;
};

}  // namespace scramble::net
