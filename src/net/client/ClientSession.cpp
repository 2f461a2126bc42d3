/*
 * Drives the client's connection from connecting through lobby and room to disconnecting, with its
 * timeouts, keep-alives and late answers. Receive polls the transport and passes each event to
 * Take, which handles clock replies, redirects and overdue join answers at once and queues other
 * messages in the inbox. The On overloads apply delivered messages: they change the state and then
 * notify the callbacks. Outgoing messages are checked by Prepare, and reliable ones sent through
 * Send are logged so that a resume can repeat them. A join request is remembered in request_ until
 * it is answered, refused or timed out.
 */
#include "net/client/ClientSession.h"

#include "net/client/ClientRoom.h"

namespace scramble::net {

namespace {

constexpr double kConnectTimeout = 15;
constexpr double kPingFast = 0.1;  // until the clock has a few samples
constexpr double kPingSlow = 1.0;  // afterwards
// On the reliable channel, so that it arrives however many datagrams are lost: a healthy link
// is never taken for a silent player (the server marks one inactive after several of these).
constexpr double kKeepAlive = 1.0;
constexpr std::size_t kFastPings = 6;

const char* StateName(ClientState s) {
  switch (s) {
    case ClientState::Disconnected: return "disconnected";
    case ClientState::Connecting: return "connecting";
    case ClientState::ConnectedToMaster: return "connected";
    case ClientState::JoiningLobby: return "joining the lobby";
    case ClientState::JoinedLobby: return "in the lobby";
    case ClientState::Joining: return "joining a room";
    case ClientState::Joined: return "in a room";
    case ClientState::Leaving: return "leaving the room";
    case ClientState::Disconnecting: return "disconnecting";
  }
  return "?";
}

// Reasons without a case of their own are split by IsMisbehaviour into a protocol violation and an
// ordinary disconnect by the server.
DisconnectCause CauseOf(Reason reason) {
  switch (reason) {
    case Reason::ClientRequested: return DisconnectCause::ClientDisconnect;
    case Reason::Timeout: return DisconnectCause::ServerTimeout;
    case Reason::ConnectFailed: return DisconnectCause::ConnectFailed;
    case Reason::UnknownRegion: return DisconnectCause::InvalidRegion;
    default:
      return IsMisbehaviour(reason) ? DisconnectCause::ProtocolViolation : DisconnectCause::DisconnectByServer;
  }
}

}  // namespace

ClientSession::ClientSession(World& world, ClientLog log, ClientInbox& inbox, RoomMembership& membership)
    : world_(world), log_(log), inbox_(inbox), membership_(membership) {
  stored_.appId = "scramble";
  stored_.appVersion = "1";
  stored_.fixedRegion = "us";
}

ClientSession::~ClientSession() {
  if (connection_) connection_->Close();
  // A move under way can hold a second connection beside connection_, or none yet.
  if (move_ && move_->connection) move_->connection->Close();
}

// Deadlines and timestamps here all use this one clock; mixing in another source would make the
// differences meaningless.
double ClientSession::LocalTime() const { return localClock_ ? localClock_() : world_.realtimeSinceStartup(); }

// ---- the connection -------------------------------------------------------------------------

bool ClientSession::ConnectUsingSettings(const AppSettings& settings) {
  if (!log_.Require(state_ == ClientState::Disconnected, "ConnectUsingSettings",
                    std::string("the client is ") + StateName(state_) + "; disconnect first")) {
    return false;
  }
  // True means only that an attempt has started; success or failure is reported later. With no
  // connector or no connection the result is false, the state stays Disconnected and an
  // OnDisconnected is queued. A call in the wrong state returns false without a notification.
  current_ = settings;
  region_ = settings.fixedRegion;
  expelled_ = false;
  hops_ = 0;
  request_.reset();
  worker_.reset();
  clock_.Reset();
  if (!connector_) {
    log_.Error("ConnectUsingSettings: no network is set up for this world");
    // Queued, so that the callback runs at delivery and not inside the caller's
    // ConnectUsingSettings.
    inbox_.Queue([] { NotifyRoomCallbacks([](RoomCallbacks& c) { c.OnDisconnected(DisconnectCause::ConnectFailed); }); });
    return false;
  }
  std::string error;
  connection_ = connector_->Connect(region_, error);
  if (!connection_) {
    log_.Error("ConnectUsingSettings: " + error);
    inbox_.Queue([] { NotifyRoomCallbacks([](RoomCallbacks& c) { c.OnDisconnected(DisconnectCause::InvalidRegion); }); });
    return false;
  }
  state_ = ClientState::Connecting;
  connectStarted_ = LocalTime();
  lastHeard_ = connectStarted_;
  log_.Info("connecting to region \"" + region_ + "\"");
  return true;
}

void ClientSession::Disconnect() {
  if (state_ == ClientState::Disconnected) return;
  // What the old connection still had queued belongs to it and goes with it.
  inbox_.Clear();
  // Has to come after the Clear, because it queues the OnDisconnected notice, which the Clear
  // would otherwise drop.
  EndConnection(DisconnectCause::ClientDisconnect);
}

void ClientSession::EndConnection(DisconnectCause cause) {
  if (connection_) {
    connection_->Close();
    connection_.reset();
  }
  if (move_ && move_->connection) move_->connection->Close();
  move_.reset();
  closedWhileMoving_.reset();
  request_.reset();
  resume_.reset();
  resumeToken_.clear();
  counting_ = false;
  // Tested before state_ is overwritten below: only a client that was in a room, or on its way out
  // of one, has a membership to end.
  if (state_ == ClientState::Joined || state_ == ClientState::Leaving) membership_.OnLeftRoom();
  clock_.Reset();
  state_ = ClientState::Disconnected;
  expelled_ = false;
  log_.Info(std::string("disconnected: ") + std::string(DisconnectCauseName(cause)));
  if (cause == DisconnectCause::ClientDisconnect) {
    // Asked for by this peer: the state changes at once, the notification follows.
    inbox_.Queue([cause] { NotifyRoomCallbacks([cause](RoomCallbacks& c) { c.OnDisconnected(cause); }); });
  } else {
    // state_ is already Disconnected, so a callback may call ConnectUsingSettings from here.
    NotifyRoomCallbacks([cause](RoomCallbacks& c) { c.OnDisconnected(cause); });
  }
}

// Needs a non-null connection_. The connection goes at once, but state_ changes only when the
// queued close is delivered, after everything that arrived before it.
void ClientSession::GiveUp(Reason reason) {
  connection_->Close();
  connection_.reset();
  inbox_.PushClosed(reason);
}

void ClientSession::OnTransportClosed(Reason reason) {
  // A close that is delivered after the client has already disconnected must not notify a second
  // time.
  if (state_ == ClientState::Disconnected) return;
  // A refusal for misbehaviour sets expelled_ before the close arrives, and then outweighs
  // whatever reason the transport gives.
  EndConnection(expelled_ ? DisconnectCause::ProtocolViolation : CauseOf(reason));
}

bool ClientSession::IsConnected() const {
  return state_ != ClientState::Disconnected && state_ != ClientState::Connecting;
}

// Stricter than IsConnected, which also holds in passing states such as Joining and Leaving.
bool ClientSession::IsConnectedAndReady() const {
  return state_ == ClientState::ConnectedToMaster || state_ == ClientState::JoinedLobby ||
         state_ == ClientState::Joined;
}

std::string ClientSession::CloudRegion() const { return IsConnected() ? region_ + "/*" : std::string(); }

bool ClientSession::SetNickname(std::string nickname) {
  if (!log_.Require(nickname.size() <= kMaxNicknameBytes, "SetLocalNickname",
                    "at most " + std::to_string(kMaxNicknameBytes) + " bytes")) {
    return false;
  }
  nickname_ = std::move(nickname);
  // The net:: is needed: inside the class the plain name finds this method and not the message
  // type.
  if (IsConnected()) Send(net::SetNickname{nickname_});
  return true;
}

// ---- between the lobby and rooms ------------------------------------------------------------

bool ClientSession::JoinLobby() {
  if (!log_.Require(state_ == ClientState::ConnectedToMaster, "JoinLobby",
                    std::string("the client is ") + StateName(state_))) {
    return false;
  }
  if (!Send(net::JoinLobby{})) return false;
  state_ = ClientState::JoiningLobby;
  return true;
}

bool ClientSession::JoinRandomRoom() {
  if (!log_.Require(state_ == ClientState::ConnectedToMaster || state_ == ClientState::JoinedLobby,
                    "JoinRandomRoom", std::string("the client is ") + StateName(state_))) {
    return false;
  }
  // Sent before anything is recorded, so a message that Prepare refuses leaves the state and the
  // request as they were.
  if (!Send(JoinRandom{})) return false;
  request_ = JoinRandom{};
  hops_ = 0;
  requestSent_ = LocalTime();
  joinAbandoned_ = false;
  // Saved before state_ is overwritten: a failed join goes back to it, so a client that asked from
  // the lobby is in the lobby again.
  beforeJoin_ = state_;
  state_ = ClientState::Joining;
  return true;
}

bool ClientSession::JoinRoom(std::string_view name) {
  if (!log_.Require(state_ == ClientState::ConnectedToMaster || state_ == ClientState::JoinedLobby,
                    "JoinRoom", std::string("the client is ") + StateName(state_))) {
    return false;
  }
  net::JoinRoom m{std::string(name)};
  if (!Send(m)) return false;
  request_ = std::move(m);
  hops_ = 0;
  requestSent_ = LocalTime();
  joinAbandoned_ = false;
  beforeJoin_ = state_;
  state_ = ClientState::Joining;
  return true;
}

bool ClientSession::CreateRoom(std::string_view name, const RoomOptions& options) {
  if (!log_.Require(state_ == ClientState::ConnectedToMaster || state_ == ClientState::JoinedLobby,
                    "CreateRoom", std::string("the client is ") + StateName(state_))) {
    return false;
  }
  if (!log_.Require(options.maxPlayers >= 0 && options.maxPlayers <= static_cast<int>(kMaxRoomPlayers),
                    "CreateRoom", "maxPlayers must be from 0 to " + std::to_string(kMaxRoomPlayers))) {
    return false;
  }
  net::CreateRoom m;
  m.name = std::string(name);
  m.open = options.isOpen;
  m.visible = options.isVisible;
  // The range check above makes this cast sound: -1 would otherwise become 4294967295.
  m.maxPlayers = static_cast<std::uint32_t>(options.maxPlayers);
  // Only the set part is sent; Null entries mean removal, and a new room has nothing to remove.
  m.properties = SplitChanges(options.customRoomProperties).set;
  if (!Send(m)) return false;
  request_ = std::move(m);
  hops_ = 0;
  requestSent_ = LocalTime();
  joinAbandoned_ = false;
  beforeJoin_ = state_;
  state_ = ClientState::Joining;
  // Set by RoomCreated and read when the JoinedRoom arrives, to decide whether OnCreatedRoom is
  // due.
  created_ = false;
  return true;
}

bool ClientSession::LeaveRoom() {
  if (!log_.Require(InRoom(), "LeaveRoom", "not in a room")) return false;
  if (!Send(net::LeaveRoom{})) return false;
  // The room is still held in this state; membership ends when LeftRoom is delivered or the
  // connection ends.
  state_ = ClientState::Leaving;
  return true;
}

// ---- the frame ------------------------------------------------------------------------------

void ClientSession::Receive() {
  if (resume_) PollResume();
  if (connection_) {
    events_.clear();
    connection_->Poll(LocalTime(), events_);
    if (!events_.empty()) lastHeard_ = LocalTime();
    for (TransportEvent& e : events_) {
      if (!Take(e)) break;
    }
  }
  if (move_) PollMove();
  // state_ stays Connecting until the queued close is delivered, so without the connection_ test
  // GiveUp would run again on a null pointer in the next frame.
  if (state_ == ClientState::Connecting && LocalTime() - connectStarted_ > kConnectTimeout && connection_) {
    log_.Error("no answer from region \"" + region_ + "\"");
    GiveUp(Reason::ConnectFailed);
  } else if (state_ == ClientState::Joining && request_ && !move_ && LocalTime() - requestSent_ > current_.joinTimeout) {
    // The server is there but the room never came: the request fails, and the room is left
    // should it still come.
    log_.Error("no room after " + std::to_string(LocalTime() - requestSent_) + " s; the request fails");
    joinAbandoned_ = true;
    // Notes that an answer is still due on this connection, so that TakeOwedAnswer can catch it
    // should it come late.
    OweAnswer();
    const std::string text = "the server did not answer in time";
    if (std::holds_alternative<JoinRandom>(*request_)) {
      inbox_.Push(JoinRandomFailed{Reason::Timeout, text});
    } else if (std::holds_alternative<net::JoinRoom>(*request_)) {
      inbox_.Push(JoinRoomFailed{Reason::Timeout, text});
    } else {
      inbox_.Push(CreateRoomFailed{Reason::Timeout, text});
    }
    // Cleared last, because the kind of failure is chosen from it. state_ remains Joining until
    // that failure is delivered, and the empty request keeps the timeout from firing again
    // meanwhile.
    request_.reset();
  } else if (state_ != ClientState::Connecting && connection_ && !resume_ &&
             LocalTime() - lastHeard_ > serverTimeout_) {
    // The server answers every keep-alive: this long a silence is a dead link or a dead
    // server, whatever the transport still believes. A player in a room tries a new one.
    log_.Error("no word from region \"" + region_ + "\" for " + std::to_string(LocalTime() - lastHeard_) + " s");
    if (!StartResume(Reason::Timeout)) GiveUp(Reason::Timeout);
  }
}

// Handles one transport event and returns whether the rest of the poll should still be processed.
// After a disconnect or a malformed message it should not: those events belong to a connection
// that is gone.
bool ClientSession::Take(TransportEvent& e) {
  if (e.type == TransportEvent::Type::Connected) {
    if (state_ == ClientState::Connecting) {
      // Remembers which name the Hello carried, so that the Welcome handler can tell whether it
      // has changed since.
      helloNickname_ = nickname_;
      SendHello(*connection_, {});
      NewChain();
    } else if (resume_) {
      SendResumeHello();
    }
    return true;
  }
  if (e.type == TransportEvent::Type::Disconnected) {
    // Later sends go nowhere; the state changes when the end is delivered, in order.
    connection_.reset();
    if (move_) {
      closedWhileMoving_ = e.reason;  // the worker the client moves to may still take it
    } else if (resume_) {
      resume_->nextAttempt = LocalTime() + kResumeRetry;  // that attempt failed: another follows
    } else if (!StartResume(e.reason)) {
      inbox_.PushClosed(e.reason);
    }
    return false;
  }
  auto d = inbox_.Decode(e.data);
  if (!d.ok()) {
    log_.Error(std::string("the server sent a malformed ") + std::string(OpName(d.op)) + ": " + d.text);
    GiveUp(Reason::Malformed);
    return false;
  }
  ServerMessage& m = *d.message;
  if (auto* welcome = std::get_if<Welcome>(&m)) {
    if (resume_) {
      const bool taken = TakeResumeWelcome(*welcome);
      inbox_.Recycle(std::move(m));
      return taken;
    }
    // What follows the Welcome is numbered, for a resume, which goes to the same place.
    if (auto at = connection_->remote()) worker_ = Place{at->first, at->second};
    resumeToken_ = welcome->resumeToken;
    // The Welcome itself is not counted, since the branch below is skipped for it: the first
    // reliable message after it makes received_ 1.
    received_ = 0;
    counting_ = true;
  } else if (e.channel == Channel::Reliable && counting_) {
    // Counted before the early returns below, so that a reliable message handled on the spot, such
    // as an overdue join answer, is included as well. Skipping one would put the count out of step
    // with what was received.
    ++received_;
  }
  if (auto* reply = std::get_if<TimeReply>(&m)) {
    // Not held by a level load: the arrival time is what the clock needs.
    clock_.AddSample(reply->clientTime, e.receivedAt, reply->serverTime);
    inbox_.Recycle(std::move(m));
    return true;
  }
  // Comes before the redirect and the queue, so that an answer to a request that has already
  // failed is not taken for the answer to a newer one.
  if (TakeOwedAnswer(m)) {
    inbox_.Recycle(std::move(m));
    return true;
  }
  // Followed on arrival and not queued, so a level-load hold does not delay the move.
  if (auto* redirect = std::get_if<Redirect>(&m)) return Follow(*redirect);
  // The clock is seeded with the arrival time now, while the state change waits for the Welcome to
  // be delivered.
  if (auto* welcome = std::get_if<Welcome>(&m)) clock_.Seed(e.receivedAt, welcome->serverTime);
  inbox_.Push(std::move(m));
  return true;
}

namespace {

bool IsJoinOp(std::uint8_t op) {
  return op == static_cast<std::uint8_t>(Op::JoinRandom) || op == static_cast<std::uint8_t>(Op::CreateRoom) ||
         op == static_cast<std::uint8_t>(Op::JoinRoom);
}

/// Whether `m` is the server's answer to a join or a creation (a RoomCreated is followed by one).
bool AnswersAJoin(const ServerMessage& m) {
  // A redirect with op 0 is not tied to a request, so it does not count as an answer.
  if (auto* r = std::get_if<Redirect>(&m)) return r->op != 0;
  if (auto* r = std::get_if<Refusal>(&m)) return IsJoinOp(static_cast<std::uint8_t>(r->op));
  return std::holds_alternative<JoinedRoom>(m) || std::holds_alternative<JoinRandomFailed>(m) ||
         std::holds_alternative<JoinRoomFailed>(m) || std::holds_alternative<CreateRoomFailed>(m);
}

}  // namespace

void ClientSession::OweAnswer() {
  const double now = LocalTime();
  // Debts on another connection, or past their deadline, are dropped and counting starts afresh.
  // With a joinTimeout of 10, a request that fails at 100 is owed an answer until 110.
  if (owed_.on != connection_.get() || now > owed_.until) owed_ = OwedAnswers{connection_.get()};
  ++owed_.count;
  owed_.until = now + current_.joinTimeout;
}

// Returns true if the message was used up here and must not reach the inbox. Answers carry no
// request id in this check, so the first ones to arrive are set against the debts.
bool ClientSession::TakeOwedAnswer(ServerMessage& m) {
  if (owed_.count == 0 || owed_.on != connection_.get() || LocalTime() > owed_.until) return false;
  if (std::holds_alternative<RoomCreated>(m)) return true;  // its JoinedRoom follows
  if (!AnswersAJoin(m)) return false;
  --owed_.count;
  if (auto* joined = std::get_if<JoinedRoom>(&m)) {
    log_.Info("room \"" + joined->name + "\" came after its request had failed: leaving it");
    // The server has put this client in the room although the request was reported as failed, so
    // it has to be told to take the client out again.
    Send(net::LeaveRoom{});
  }
  // With nothing left to wait for, the JoinedRoom handler no longer has to watch for an abandoned
  // room.
  if (owed_.count == 0) joinAbandoned_ = false;
  return true;
}

void ClientSession::SendHello(ClientConnection& to, const std::string& token) {
  // Goes straight to the given connection, past SendPrepared: a Hello is not logged for a resume,
  // nor held back by one under way.
  if (auto bytes = Prepare(Hello{kProtocolVersion, current_.appVersion, userId_, nickname_, token})) {
    to.Send(Channel::Reliable, *bytes);
  }
}

void ClientSession::SendLiveness() {
  double now = LocalTime();
  if (now >= nextPing_) {
    // The reply brings this time back, and Take pairs it with the arrival time and the server's
    // time as one clock sample.
    Send(TimeRequest{now}, Channel::Unreliable);
    // The rate depends on the clock's samples and not on the pings sent, so lost replies prolong
    // the fast phase.
    nextPing_ = now + (clock_.sampleCount() < kFastPings ? kPingFast : kPingSlow);
  }
  if (now >= nextKeepAlive_) {
    // Also reports how many reliable messages have been counted since the Welcome.
    Send(KeepAlive{received_});
    nextKeepAlive_ = now + kKeepAlive;
  }
}

void ClientSession::Flush() {
  if (connection_) connection_->Flush();
}

// ---- the server's answers -------------------------------------------------------------------

void ClientSession::On(Welcome& m) {
  // A Welcome delivered in any other state is ignored, so it cannot throw a client out of its
  // lobby or room state.
  if (state_ != ClientState::Connecting) return;
  region_ = m.region;
  state_ = ClientState::ConnectedToMaster;
  // Zero makes both the ping and the keep-alive due at the next SendLiveness.
  nextPing_ = 0;
  nextKeepAlive_ = 0;
  // A nickname chosen after the Hello went out was only stored: the server learns it now.
  if (nickname_ != helloNickname_) Send(net::SetNickname{nickname_});
  log_.Info("connected to region \"" + region_ + "\"");
  NotifyRoomCallbacks([](RoomCallbacks& c) { c.OnConnectedToMaster(); });
}

void ClientSession::On(JoinedLobby&) {
  if (state_ != ClientState::JoiningLobby) return;
  state_ = ClientState::JoinedLobby;
  NotifyRoomCallbacks([](RoomCallbacks& c) { c.OnJoinedLobby(); });
}

void ClientSession::On(JoinRandomFailed& m) {
  request_.reset();
  // Restored before the callbacks run, so that OnJoinRandomFailed can create or join another room
  // at once. If the state has moved on from Joining, it is left alone.
  if (state_ == ClientState::Joining) state_ = beforeJoin_;
  log_.Info("no random room to join: " + m.text);
  int code = static_cast<int>(m.reason);
  NotifyRoomCallbacks([&](RoomCallbacks& c) { c.OnJoinRandomFailed(code, m.text); });
}

void ClientSession::On(JoinRoomFailed& m) {
  request_.reset();
  if (state_ == ClientState::Joining) state_ = beforeJoin_;
  log_.Info("could not join the room by name: " + std::string(ReasonName(m.reason)) + " (" + m.text + ")");
  int code = static_cast<int>(m.reason);
  NotifyRoomCallbacks([&](RoomCallbacks& c) { c.OnJoinRoomFailed(code, m.text); });
}

void ClientSession::On(RoomCreated&) { created_ = true; }

void ClientSession::On(CreateRoomFailed& m) {
  request_.reset();
  if (state_ == ClientState::Joining) state_ = beforeJoin_;
  // The creation is over, so a later join must not be announced as a created room.
  created_ = false;
  log_.Error("room creation failed: " + std::string(ReasonName(m.reason)) + " (" + m.text + ")");
  int code = static_cast<int>(m.reason);
  NotifyRoomCallbacks([&](RoomCallbacks& c) { c.OnCreateRoomFailed(code, m.text); });
}

void ClientSession::On(JoinedRoom& m) {
  // The room came after its request was given up, and no newer one is waiting. It is left without
  // being entered, so neither membership_ nor the callbacks see it.
  if (joinAbandoned_ && state_ != ClientState::Joining) {
    joinAbandoned_ = false;
    log_.Info("room \"" + m.name + "\" came after its request had failed: leaving it");
    Send(net::LeaveRoom{});
    return;
  }
  request_.reset();
  bool fromLobby = beforeJoin_ == ClientState::JoinedLobby;
  bool created = created_;
  // Taken and cleared together, so that the flag counts for this one join.
  created_ = false;
  // The room is filled in before the state changes and the callbacks run, so OnJoinedRoom finds it
  // complete.
  membership_.OnEnteredRoom(m);
  state_ = ClientState::Joined;
  roomName_ = m.name;
  actor_ = m.localActor;
  log_.Info("joined room \"" + m.name + "\" as player " + std::to_string(m.localActor));
  if (fromLobby) NotifyRoomCallbacks([](RoomCallbacks& c) { c.OnLeftLobby(); });
  if (created) NotifyRoomCallbacks([](RoomCallbacks& c) { c.OnCreatedRoom(); });
  NotifyRoomCallbacks([](RoomCallbacks& c) { c.OnJoinedRoom(); });
}

void ClientSession::On(LeftRoom&) {
  // Joined is accepted as well as Leaving, so the server can also take the client out without
  // being asked.
  if (state_ != ClientState::Leaving && state_ != ClientState::Joined) return;
  membership_.OnLeftRoom();
  // Leads back to the master even if the join started in the lobby; the lobby has to be joined
  // again.
  state_ = ClientState::ConnectedToMaster;
  NotifyRoomCallbacks([](RoomCallbacks& c) { c.OnLeftRoom(); });
  NotifyRoomCallbacks([](RoomCallbacks& c) { c.OnConnectedToMaster(); });
}

void ClientSession::On(Refusal& m) {
  std::string text = std::string(OpName(m.op)) + " refused by the server: " + std::string(ReasonName(m.reason)) +
                     " (" + m.text + ")";
  log_.Error(text);
  // A redirect whose hold ran out on the way: the request is answered as a fresh one.
  if (m.reason == Reason::BadRedirectToken) return;
  if (IsMisbehaviour(m.reason)) {
    // Only noted here, without a notification: the close that follows is then reported as a
    // protocol violation.
    expelled_ = true;
    return;
  }
  NotifyRoomCallbacks([&](RoomCallbacks& c) { c.OnErrorInfo(text); });
  // The join on its way was refused (over the rate limits): it fails now, answered.
  if (state_ == ClientState::Joining && request_ && !move_ &&
      static_cast<std::uint8_t>(std::visit([](auto& q) { return q.kOp; }, *request_)) == m.op) {
    // Reached only if the refused op is that of the waiting request; a refused nickname, for one,
    // leaves the join waiting. The failure handlers are called directly, and they clear the
    // request and restore the earlier state.
    if (std::holds_alternative<JoinRandom>(*request_)) {
      JoinRandomFailed failed{m.reason, m.text};
      On(failed);
    } else if (std::holds_alternative<net::JoinRoom>(*request_)) {
      JoinRoomFailed failed{m.reason, m.text};
      On(failed);
    } else {
      CreateRoomFailed failed{m.reason, m.text};
      On(failed);
    }
  }
}

// ---- sending --------------------------------------------------------------------------------

std::optional<Bytes> ClientSession::Prepare(const ClientMessage& m) {
  Bytes bytes = Encode(m);
  // What the server would refuse (and disconnect us for) is refused here instead.
  auto check = check_.Decode(bytes);
  if (!check.ok()) {
    log_.Error(std::string(OpName(check.op)) + " not sent: " + check.text);
    return std::nullopt;
  }
  // Only the encoded bytes are needed; the decoded copy goes back so that its storage can be used
  // again.
  check_.Recycle(std::move(*check.message));
  return bytes;
}

// True means the message passed Prepare, not that it went out: without a connection it still
// returns true. Unreliable messages are dropped while a resume is under way, since they would be
// out of date afterwards.
bool ClientSession::Send(const ClientMessage& m, Channel channel) {
  auto bytes = Prepare(m);
  if (!bytes) return false;
  if (channel == Channel::Reliable) {
    SendPrepared(*bytes);
  } else if (connection_ && !resume_) {
    connection_->Send(channel, *bytes);
  }
  return true;
}

void ClientSession::SendPrepared(const Bytes& bytes) {
  // Numbered and kept: a resume sends again what the server never had. While a resume is on
  // its way the message waits for it.
  if (resume_) {
    sentLog_.Sent(std::make_shared<const Bytes>(bytes));
    return;
  }
  // With neither a connection nor a resume, the message is not logged either, as there is no
  // session to repeat it in.
  if (!connection_) return;
  // Logged before it is sent, in sending order, so that the log's numbering follows what goes out
  // on the reliable channel.
  sentLog_.Sent(std::make_shared<const Bytes>(bytes));
  connection_->Send(Channel::Reliable, bytes);
}

}  // namespace scramble::net
