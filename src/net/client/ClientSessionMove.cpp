#include "net/client/ClientSession.h"

#include <algorithm>

// Following the server to another of its workers: a redirect of a request or of the connection.

namespace scramble::net {

namespace {

// Redirects followed for one request (or one connect) before it is given up: the workers of a
// server send a client on at most once or twice (a seat that expired on the way).
constexpr int kMaxRedirects = 3;
// How long the worker a redirect names has to welcome the client.
constexpr double kMoveTimeout = 5;

}  // namespace

bool ClientSession::Hop() {
  if (++hops_ > kMaxRedirects) {
    ++redirects_.givenUp;
    return false;
  }
  ++redirects_.followed;
  redirects_.mostHops = std::max(redirects_.mostHops, hops_);
  return true;
}

bool ClientSession::Follow(const Redirect& r) {
  const bool ofConnection = r.op == 0;
  // A connection is sent on while it connects, or while it takes the player's place back (to
  // the worker that holds the player).
  if (ofConnection ? state_ != ClientState::Connecting && !resume_
                   : state_ != ClientState::Joining || !request_ ||
                         static_cast<std::uint8_t>(std::visit([](auto& q) { return q.kOp; }, *request_)) != r.op) {
    log_.Error("a redirect for " + std::string(OpName(r.op)) + " that this client did not ask for is ignored");
    return true;
  }
  if (r.port == 0 || r.port > 65535) {
    log_.Error("a redirect to port " + std::to_string(r.port) + " is ignored");
    return true;
  }
  std::string error;
  std::unique_ptr<ClientConnection> next;
  if (!Hop()) {
    error = "redirected more than " + std::to_string(kMaxRedirects) + " times";
  } else if (connector_) {
    next = connector_->ConnectRedirected(region_, r.host, static_cast<std::uint16_t>(r.port), error);
  }
  if (ofConnection) {
    // This worker is full, or does not hold the player, and closes the connection: connect to
    // the one it names instead.
    connection_->Close();
    connection_.reset();
    if (!next) {
      if (resume_) {
        AbandonResume("cannot follow the server to the worker that holds the player: " + error);
        return false;
      }
      log_.Error("cannot follow the server to another worker: " + error);
      inbox_.PushClosed(Reason::ConnectFailed);
      return false;
    }
    log_.Info(std::string(resume_ ? "the player is held by another worker" : "the server's worker is full") +
              "; connecting to port " + std::to_string(r.port));
    connection_ = std::move(next);
    worker_ = Place{r.host, static_cast<std::uint16_t>(r.port)};
    if (resume_) resume_->attemptStarted = LocalTime();
    return false;
  }
  if (!next) {
    AbandonMove(error);
    return true;
  }
  log_.Info("the request is served by another worker of the server; moving to port " + std::to_string(r.port));
  if (move_ && move_->connection) move_->connection->Close();
  move_ = Move{std::move(next), r.token, nickname_, LocalTime(), {r.host, static_cast<std::uint16_t>(r.port)}};
  return true;
}

void ClientSession::PollMove() {
  moveEvents_.clear();
  move_->connection->Poll(LocalTime(), moveEvents_);
  for (std::size_t i = 0; i < moveEvents_.size(); ++i) {
    TransportEvent& e = moveEvents_[i];
    if (e.type == TransportEvent::Type::Connected) {
      move_->helloNickname = nickname_;
      SendHello(*move_->connection, move_->token);
      if (auto bytes = Prepare(*request_)) move_->connection->Send(Channel::Reliable, *bytes);
      continue;
    }
    if (e.type == TransportEvent::Type::Disconnected) {
      AbandonMove("the worker closed the connection (" + std::string(ReasonName(e.reason)) + ")");
      return;
    }
    auto d = DecodeServerMessage(e.data);
    if (d.ok()) {
      if (auto* full = std::get_if<Redirect>(&*d.message); full && full->op == 0 && Hop()) {
        // That worker filled up meanwhile and names another.
        std::string error;
        auto next = connector_->ConnectRedirected(region_, full->host, static_cast<std::uint16_t>(full->port), error);
        if (!next) {
          AbandonMove(error);
          return;
        }
        move_->connection->Close();
        move_->connection = std::move(next);
        move_->started = LocalTime();
        move_->to = Place{full->host, static_cast<std::uint16_t>(full->port)};
        return;
      }
    }
    if (!d.ok() || !std::holds_alternative<Welcome>(*d.message)) {
      // Nothing but its Welcome comes first from a worker that takes the client.
      AbandonMove(d.ok() ? std::string("the worker answered ") + std::string(OpName(d.op)) + " first"
                         : "the worker sent a malformed " + std::string(OpName(d.op)));
      return;
    }
    // Welcomed: the old connection goes, and what follows comes from the new one. The clock
    // goes on: every worker of a server counts the same server time.
    if (connection_) connection_->Close();
    connection_ = std::move(move_->connection);
    helloNickname_ = move_->helloNickname;
    const Welcome& welcome = std::get<Welcome>(*d.message);
    region_ = welcome.region;
    worker_ = move_->to;
    if (auto at = connection_->remote()) worker_ = Place{at->first, at->second};
    // A new chain of numbered messages: the request went after the Hello.
    NewChain();
    if (auto bytes = Prepare(*request_)) sentLog_.Sent(std::make_shared<const Bytes>(std::move(*bytes)));
    resumeToken_ = welcome.resumeToken;
    received_ = 0;
    counting_ = true;
    move_.reset();
    closedWhileMoving_.reset();
    lastHeard_ = LocalTime();
    nextKeepAlive_ = 0;
    if (nickname_ != helloNickname_) Send(net::SetNickname{nickname_});
    for (std::size_t k = i + 1; k < moveEvents_.size(); ++k) {
      if (!Take(moveEvents_[k])) break;
    }
    return;
  }
  if (move_ && LocalTime() - move_->started > kMoveTimeout) AbandonMove("no answer from the worker");
}

void ClientSession::AbandonMove(const std::string& why) {
  log_.Error("cannot follow the server to another worker: " + why);
  if (move_ && move_->connection) move_->connection->Close();
  move_.reset();
  if (closedWhileMoving_) {
    inbox_.PushClosed(*closedWhileMoving_);
    closedWhileMoving_.reset();
    return;
  }
  // The player stays where it was, and its request fails as a refused one does.
  if (request_ && std::holds_alternative<JoinRandom>(*request_)) {
    inbox_.Push(JoinRandomFailed{Reason::NoMatchingRoom, "the room's worker could not be reached"});
  } else if (request_ && std::holds_alternative<net::JoinRoom>(*request_)) {
    inbox_.Push(JoinRoomFailed{Reason::ServerFull, "the room's worker could not be reached"});
  } else {
    inbox_.Push(CreateRoomFailed{Reason::ServerFull, "the room's worker could not be reached"});
  }
}

}  // namespace scramble::net
