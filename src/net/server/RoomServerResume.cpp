/// Taking a place back: a player whose connection ended without a leave is held, inactive, until
/// its drop time; a Hello with the token its Welcome gave re-attaches a new connection to the
/// same player and sends the reliable messages the old one never delivered, in order.
///
/// Every reliable message to a client after its Welcome is numbered and kept until the client's
/// keep-alive confirms it (at most `maxResumeBacklogMessages` / `maxResumeBacklogBytes`); the
/// server counts the reliable messages it had from the client after its Hello, and a resumed
/// Welcome tells the client that count, so that it sends again only what never arrived.
#include "net/server/RoomServer.h"

#include "net/server/RoomServerClient.h"

namespace scramble::net {

RoomServer::Client* RoomServer::FindClient(ConnectionId id) {
  if (auto it = clients_.find(id); it != clients_.end()) return it->second.get();
  if (auto it = holds_.find(id); it != holds_.end()) return it->second.get();
  return nullptr;
}

void RoomServer::Count(std::span<const ConnectionId> to, ByteSpan bytes) {
  ReliableBacklog::Message shared;  // one copy for every recipient
  for (ConnectionId id : to) {
    Client* c = FindClient(id);
    if (!c || !c->counting) continue;
    if (!shared) shared = std::make_shared<const Bytes>(bytes.begin(), bytes.end());
    c->backlog.Sent(shared);
  }
}

void RoomServer::IssueResumeToken(Client& c) {
  ForgetResumeToken(c);
  c.resumeToken = RoomDirectory::RandomToken();
  resumeTokens_[c.resumeToken] = c.id;
  PublishResumeToken(c);
}

void RoomServer::PublishResumeToken(Client& c) {
  if (!c.room || c.resumeToken.empty() || c.resumePublished) return;
  directory_->PublishResume(c.resumeToken, {c.userId, c.room->name(), c.room->age(), c.actor, worker_});
  c.resumePublished = true;
}

void RoomServer::UnpublishResumeToken(Client& c) {
  if (!c.resumePublished) return;
  directory_->ForgetResume(c.resumeToken);
  c.resumePublished = false;
}

void RoomServer::ForgetResumeToken(Client& c) {
  UnpublishResumeToken(c);
  if (c.resumeToken.empty()) return;
  auto it = resumeTokens_.find(c.resumeToken);
  if (it != resumeTokens_.end() && it->second == c.id) resumeTokens_.erase(it);
  c.resumeToken.clear();
}

bool RoomServer::Hold(std::unordered_map<ConnectionId, std::unique_ptr<Client>>::iterator it) {
  Client& c = *it->second;
  RoomPlayer* p = PlayerFor(c);
  if (!p || c.resumeToken.empty() || holds_.size() >= settings_.maxHeldPlayers) return false;
  ++stats_.held;
  Log(Describe(c) + " lost its connection; held for a resume for " +
      std::to_string(settings_.dropAfter - (now_ - c.lastHeard)) + " s");
  // Everyone, the player itself included (it reads the mark when it comes back).
  if (!p->inactive) SetInactive(*c.room, *p, true);
  // The connection's slot and address count are free again; the player stays in its room.
  ReleaseConnection(c);
  holds_[it->first] = std::move(it->second);
  clients_.erase(it);
  return true;
}

void RoomServer::DropExpiredHolds() {
  for (auto it = holds_.begin(); it != holds_.end();) {
    Client& c = *it->second;
    if (now_ - c.lastHeard <= settings_.dropAfter) {
      ++it;
      continue;
    }
    Log(Describe(c) + " not back in time: dropped after " + std::to_string(now_ - c.lastHeard) + " s of silence");
    LeaveCurrentRoom(c, false);
    ForgetResumeToken(c);
    it = holds_.erase(it);
  }
}

RoomServer::ResumeOutcome RoomServer::SendOnToHolder(Client& c, const Hello& m, std::string& why) {
  auto refuse = [&](std::string text) {
    ++stats_.resumesRefused;
    why = std::move(text);
    return ResumeOutcome::Refused;
  };
  const auto place = directory_->FindResume(m.resumeToken);
  // This worker's own tokens are all in its table: one published for it is stale.
  if (!place || place->worker == worker_) return refuse("unknown, used or expired resume token");
  // The same checks as where the player is, so that a bad token is told so here.
  if (place->userId != c.userId) return refuse("the resume token is another user's");
  if (place->room != m.resumeRoom || place->actor != m.resumeActor) {
    return refuse("the resume token is for another room or player");
  }
  const WorkerAddress to = directory_->address(place->worker);
  ++stats_.resumesSentOn;
  ++stats_.redirects;
  Log(Describe(c) + " resumes a player of room \"" + place->room + "\" held elsewhere: sent on to port " +
      std::to_string(to.port));
  SendTo(c, Redirect{0, to.host, to.port, {}});
  DropClient(c.id, Reason::Redirected);
  return ResumeOutcome::SentOn;
}

RoomServer::ResumeOutcome RoomServer::Resume(Client& c, const Hello& m, std::string& why) {
  auto refuse = [&](std::string text) {
    ++stats_.resumesRefused;
    why = std::move(text);
    return ResumeOutcome::Refused;
  };
  auto token = resumeTokens_.find(m.resumeToken);
  Client* old = token == resumeTokens_.end() ? nullptr : FindClient(token->second);
  if (old == &c) return refuse("unknown, used or expired resume token");
  if (!old) return SendOnToHolder(c, m, why);
  // A token shown by another user or for another place tells nothing about its owner's link:
  // the owner keeps it.
  if (old->userId != c.userId) return refuse("the resume token is another user's");
  if (!old->room || old->room->name() != m.resumeRoom || old->actor != m.resumeActor) {
    return refuse("the resume token is for another room or player");
  }
  const ConnectionId oldId = old->id;
  const bool held = holds_.count(oldId) > 0;
  if (!old->backlog.Covers(m.resumeReceived)) {
    // It missed more than was kept for it: it cannot be caught up, and it is out as any player
    // whose link is gone.
    Log(Describe(*old) + " cannot resume: it missed more than the server keeps for a player");
    if (held) {
      LeaveCurrentRoom(*old, false);
      ForgetResumeToken(*old);
      holds_.erase(oldId);
    } else {
      DropClient(oldId, Reason::Timeout);
    }
    return refuse("missed more than the server keeps for a player");
  }

  // The new connection takes the player over, with the numbering of what went each way.
  ServerRoom& room = *old->room;
  const std::int32_t actor = old->actor;
  RoomPlayer& p = *room.FindPlayer(actor);
  c.room = &room;
  c.actor = actor;
  c.inLobby = false;
  c.nickname = p.nickname;
  c.heard = old->heard;
  c.backlog = std::move(old->backlog);
  p.connection = c.id;
  old->room = nullptr;
  old->actor = 0;
  if (held) {
    ForgetResumeToken(*old);
    holds_.erase(oldId);
  } else {
    // The old connection still looked alive here: it goes, and tells nobody anything.
    ForgetClient(clients_.find(oldId));
    link_.Disconnect(oldId, Reason::Resumed);
  }
  ++stats_.resumed;
  IssueResumeToken(c);
  SendTo(c, Welcome{kProtocolVersion, settings_.region, now_, c.resumeToken, true, c.heard});
  c.counting = true;
  std::size_t missed = 0;
  c.backlog.ForEachAfter(m.resumeReceived, [&](const Bytes& bytes) {
    ++missed;
    ++stats_.messagesOut;
    stats_.bytesOut += bytes.size();
    link_.Send(c.id, Channel::Reliable, bytes);
  });
  c.backlog.Confirmed(m.resumeReceived);
  Log(Describe(c) + " resumed over a new connection; " + std::to_string(missed) + " missed messages sent again");
  if (p.inactive) SetInactive(room, p, false);
  return ResumeOutcome::Resumed;
}

}  // namespace scramble::net
