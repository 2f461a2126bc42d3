/// Admission: connections opening and closing, the per-address limits, eviction, and the Hello
/// that makes a connection a client (with the seat or name a redirect token holds for it).
#include "net/server/RoomServer.h"

#include "net/server/RoomServerClient.h"
#include "platform/nickname.h"

namespace scramble::net {

// ---- transport events ---------------------------------------------------------------------

void RoomServer::OnConnected(ConnectionId id, double now) { OnConnectedFrom(id, 0, now); }

void RoomServer::OnConnectedFrom(ConnectionId id, std::uint32_t address, double now) {
  now_ = now;
  auto refuse = [&](Reason reason, const std::string& why) {
    ++stats_.connectionsRefused;
    ++stats_.refusedFor[ReasonSlot(reason)];
    Log("connection " + std::to_string(id) + " refused: " + why);
    link_.Disconnect(id, reason);
  };
  if (address != 0) {
    auto [it, fresh] = addresses_.try_emplace(address);
    AddressUse& use = it->second;
    if (fresh) {
      use.connects = TokenBucket(settings_.connectsPerSecondPerAddress, settings_.connectBurstPerAddress);
      use.namedJoins = TokenBucket(settings_.namedJoinsPerSecondPerAddress, settings_.namedJoinBurstPerAddress);
    }
    use.lastConnect = now;
    if (!use.connects.Take(now)) {
      return refuse(Reason::RateLimitExceeded, "too many new connections from its address");
    }
    if (use.connections >= settings_.maxConnectionsPerAddress) {
      return refuse(Reason::TooManyConnections,
                    std::to_string(use.connections) + " connections from its address already");
    }
  }
  if (clients_.size() >= settings_.maxConnections) {
    // Another worker with a free slot takes the connection; failing that, an idle one gives way.
    if (auto other = directory_->RoomiestWorker(worker_)) {
      ++stats_.redirects;
      const WorkerAddress to = directory_->address(*other);
      SendBytes(id, Channel::Reliable, Encode(Redirect{0, to.host, to.port, {}}));
      link_.Disconnect(id, Reason::Redirected);
      return;
    }
    if (!EvictLobbyConnection()) return refuse(Reason::TooManyConnections, "the server is full");
  }
  if (address != 0) ++addresses_[address].connections;
  directory_->ConnectionOpened(worker_);
  auto c = std::make_unique<Client>();
  c->id = id;
  c->address = address;
  c->connectedAt = now;
  c->outsideSince = now;
  c->lastSent = now;
  c->lastHeard = now;
  c->messages = TokenBucket(settings_.messagesPerSecond, settings_.messageBurst);
  c->bytes = TokenBucket(settings_.bytesPerSecond, settings_.byteBurst);
  c->strikes = TokenBucket(settings_.strikesPerSecond, settings_.strikeBurst);
  c->refusals = TokenBucket(settings_.refusalsPerSecond, settings_.refusalsPerSecond);
  c->roomLists = TokenBucket(settings_.roomListsPerSecond, settings_.roomListBurst);
  c->namedJoins = TokenBucket(settings_.namedJoinsPerSecond, settings_.namedJoinBurst);
  c->joinBytes = TokenBucket(settings_.joinBytesPerSecond, settings_.joinByteBurst);
  c->backlog = ReliableBacklog(settings_.maxResumeBacklogMessages, settings_.maxResumeBacklogBytes);
  clients_[id] = std::move(c);
}

void RoomServer::OnDisconnected(ConnectionId id, double now) { OnDisconnectedFor(id, Reason::Timeout, now); }

void RoomServer::OnDisconnectedFor(ConnectionId id, Reason reason, double now) {
  now_ = now;
  auto it = clients_.find(id);
  if (it == clients_.end()) return;
  Client& c = *it->second;
  // Only a lost link (or one the client gave up for a new one) is held: a client that closed
  // its connection, or one the transport closed for what it did, is gone.
  const bool lost = reason == Reason::Timeout || reason == Reason::Resumed;
  if (c.room && lost && Hold(it)) return;
  if (c.room) Log(Describe(c) + " disconnected (" + std::string(ReasonName(reason)) + ")");
  LeaveCurrentRoom(c, false);
  ForgetClient(it);
}

void RoomServer::ForgetClient(std::unordered_map<ConnectionId, std::unique_ptr<Client>>::iterator it) {
  ReleaseConnection(*it->second);
  ForgetResumeToken(*it->second);
  clients_.erase(it);
}

void RoomServer::ReleaseConnection(Client& c) {
  if (std::uint32_t address = c.address) {
    auto use = addresses_.find(address);
    if (use != addresses_.end() && use->second.connections > 0) --use->second.connections;
  }
  DropHeld(c);
  ReleaseIssued(c);
  directory_->ConnectionClosed(worker_);
}

bool RoomServer::EvictLobbyConnection() {
  // Churn cannot shelter a crowd of lobby connections behind their youth: whatever their age,
  // the address that holds the most connections gives one up first. A player in a room is
  // never closed for a newcomer.
  Client* chosen = nullptr;
  std::uint32_t chosenCount = 0;
  for (auto& [id, c] : clients_) {
    if (c->room) continue;
    std::uint32_t count = 1;
    if (c->address != 0) {
      if (auto use = addresses_.find(c->address); use != addresses_.end()) count = use->second.connections;
    }
    if (!chosen || count > chosenCount || (count == chosenCount && c->outsideSince < chosen->outsideSince)) {
      chosen = c.get();
      chosenCount = count;
    }
  }
  if (!chosen) return false;
  ++stats_.evicted;
  Log(Describe(*chosen) + " closed to make room: outside any room for " + std::to_string(now_ - chosen->outsideSince) +
      " s, one of " + std::to_string(chosenCount) + " connections from its address");
  DropClient(chosen->id, Reason::TooManyConnections);
  return true;
}

// ---- Hello ---------------------------------------------------------------------------------

void RoomServer::Handle(Client& c, Hello& m) {
  if (c.hello) {
    Refuse(c, Op::Hello, Reason::InvalidArgument, "Hello was already received");
    return;
  }
  if (m.version != kProtocolVersion) {
    Expel(c, Op::Hello, Reason::ProtocolMismatch,
          "client speaks version " + std::to_string(m.version) + ", server " +
              std::to_string(kProtocolVersion));
    return;
  }
  c.hello = true;
  c.appVersion = std::move(m.appVersion);
  c.userId = std::move(m.userId);
  // A nickname that is not text a player could have typed is never stored or relayed: the
  // connection goes on without one, and the refusal says why.
  const std::string_view nicknameProblem = nickname::FormProblem(m.nickname);
  if (nicknameProblem.empty()) c.nickname = std::move(m.nickname);
  std::string notResumed;
  // Taken back, or sent on to the worker that holds the player (and `c` is gone).
  if (!m.resumeToken.empty() && Resume(c, m, notResumed) != ResumeOutcome::Refused) return;
  IssueResumeToken(c);
  Welcome welcome{kProtocolVersion, settings_.region, now_, c.resumeToken};
  SendTo(c, welcome);
  c.counting = true;  // what follows the Welcome is numbered for a resume
  if (!nicknameProblem.empty()) {
    Refuse(c, Op::Hello, Reason::InvalidNickname, "nickname refused: " + std::string(nicknameProblem));
  }
  if (!notResumed.empty()) {
    // The connection goes on as a fresh one.
    Refuse(c, Op::Hello, Reason::BadResumeToken, notResumed);
    return;
  }
  if (m.redirectToken.empty()) return;
  // A client that followed a redirect: the seat or name it holds waits for its request. A bad
  // token is refused and the connection goes on as a fresh one.
  Reservation held;
  auto result = directory_->Redeem(m.redirectToken, worker_, c.userId, now_, held);
  if (result == RoomDirectory::RedeemResult::Ok) {
    ++stats_.tokensRedeemed;
    c.inLobby = held.inLobby;
    held.expires = now_ + settings_.redirectTokenLifetime;
    c.held = std::move(held);
    return;
  }
  ++stats_.tokensRefused;
  const char* why = result == RoomDirectory::RedeemResult::Expired       ? "the redirect token expired"
                    : result == RoomDirectory::RedeemResult::OtherWorker ? "the redirect token is for another worker"
                    : result == RoomDirectory::RedeemResult::OtherUser   ? "the redirect token is another user's"
                                                                         : "unknown or used redirect token";
  Refuse(c, Op::Hello, Reason::BadRedirectToken, why);
}

}  // namespace scramble::net
