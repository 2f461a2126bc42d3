/*
 * Runs the rooms of one worker: it takes in the messages of its connections, changes rooms and
 * players accordingly, and relays the results to the others in the room. OnReceived meters,
 * decodes and checks a message, then hands it to the Handle overload for its type; Tick does what
 * only the passing of time brings about. Rooms on other workers are reached through the directory,
 * where a seat or a name is reserved before the client is redirected with a token. A reservation
 * must end up used or released, or it keeps its place. Handlers read the time from now_, which the
 * entry points set first.
 */
#include "net/server/RoomServer.h"

#include "net/server/InProcessDirectory.h"
#include "net/server/RoomServerClient.h"
#include "platform/nickname.h"

#include <algorithm>
#include <cstdio>
#include <limits>

namespace scramble::net {

namespace {

// In seconds, so the sweep in Tick runs at most twenty times a second however often Tick is
// called. Timeouts are noticed up to this much late; stream deadlines do not wait for it.
constexpr double kSweepInterval = 0.05;
// A keep-alive is answered when the client has been sent nothing for this long.
constexpr double kQuietBeforeKeepAliveReply = 1.5;

// Measures by writing the whole table out, so the property limits apply to bytes on the wire and
// not to the number of entries.
std::uint32_t EncodedSize(const Table& t) {
  WireWriter w;
  WriteTable(w, t);
  return static_cast<std::uint32_t>(w.size());
}

/// Applies changes to a copy, so a refused change leaves the stored table as it was.
Table Applied(const Table& current, const PropertyChanges& changes) {
  Table t = current;
  t.Merge(changes.set);
  // Removal comes after the merge: a key that is both set and removed in one change ends up gone.
  for (const auto& key : changes.removed) t.Erase(key);
  return t;
}

}  // namespace

// Applied only where the server makes its own directory. A directory passed in from outside keeps
// the limits it was built with, whatever these settings say.
RoomDirectory::Limits RoomServer::DirectoryLimits(const ServerSettings& settings) {
  RoomDirectory::Limits limits;
  limits.maxRooms = settings.maxRooms;
  limits.maxReservations = settings.maxPendingRedirects;
  limits.tokenLifetime = settings.redirectTokenLifetime;
  limits.maxConnectionsPerWorker = settings.maxConnections;
  limits.placementSlack = settings.placementSlack;
  return limits;
}

// The server standing alone, as the single worker of a directory it owns. The limits are read from
// settings_, as the parameter has been moved from by then; settings_ must therefore stay declared
// before ownDirectory_.
RoomServer::RoomServer(ServerSettings settings, ServerLink& link)
    : settings_(std::move(settings)),
      link_(link),
      ownDirectory_(std::make_unique<InProcessDirectory>(1, DirectoryLimits(settings_))),
      directory_(ownDirectory_.get()),
      logLimiter_(settings_.logLimiter ? settings_.logLimiter
                                       : std::make_shared<LogLimiter>(settings_.logLinesPerSecond, settings_.logBurst)) {}

// One worker among several sharing a directory. The directory is not owned and must outlive this
// server, whose destructor still calls it. A log limiter given in the settings is shared with
// whoever else holds it; otherwise the server makes its own.
RoomServer::RoomServer(ServerSettings settings, ServerLink& link, RoomDirectory& directory, std::size_t worker)
    : settings_(std::move(settings)),
      link_(link),
      directory_(&directory),
      worker_(worker),
      logLimiter_(settings_.logLimiter ? settings_.logLimiter
                                       : std::make_shared<LogLimiter>(settings_.logLinesPerSecond, settings_.logBurst)) {}

RoomServer::~RoomServer() {
  // The directory outlives the workers of a server: what this one held there goes.
  for (auto& [id, c] : clients_) {
    // What is held is a reservation a redirect brought to this connection; what is issued is a
    // token it was given for another worker. Both occupy a place in the directory until given
    // back.
    DropHeld(*c);
    ReleaseIssued(*c);
    directory_->ConnectionClosed(worker_);
  }
  for (auto& [name, room] : rooms_) directory_->RemoveRoom(name, room->age());
}

const ServerRoom* RoomServer::FindRoom(std::string_view name) const {
  auto it = rooms_.find(name);
  return it == rooms_.end() ? nullptr : it->second.get();
}

// For an unknown connection the actor is left untouched. A known one outside any room also gives
// null, but its actor is written.
const ServerRoom* RoomServer::RoomOf(ConnectionId id, std::int32_t* actor) const {
  auto it = clients_.find(id);
  if (it == clients_.end()) return nullptr;
  if (actor) *actor = it->second->actor;
  return it->second->room;
}

// ---- messages and time ------------------------------------------------------------------

void RoomServer::OnReceived(ConnectionId id, Channel channel, ByteSpan bytes, double now) {
  now_ = now;
  auto it = clients_.find(id);
  // Messages of a connection that has no record are ignored, though the clock has already moved
  // on.
  if (it == clients_.end()) return;
  Client& c = *it->second;
  // Counted ahead of the limits below, so a message dropped for its rate still counts as heard.
  if (c.hello && channel == Channel::Reliable) ++c.heard;  // what a resume says it had
  ++stats_.messagesIn;
  stats_.bytesIn += bytes.size();
  c.lastHeard = now;
  // A first guess at the operation, taken from the raw byte so that the errors below can name it
  // before anything is decoded. It may be a value that is no operation at all.
  Op op = static_cast<Op>(bytes.empty() ? 0 : bytes[0]);

  // The size is checked ahead of the budgets and the decoder, so an oversized message ends the
  // connection without being parsed.
  if (bytes.size() > kMaxClientMessageBytes) {
    Expel(c, op, Reason::Oversized,
          std::to_string(bytes.size()) + " bytes, limit " + std::to_string(kMaxClientMessageBytes));
    return;
  }
  // A message needs both budgets. When the message budget is empty the byte budget is not charged,
  // as the second test is not reached.
  if (!c.messages.Take(now) || !c.bytes.Take(now, static_cast<double>(bytes.size()))) {
    ++stats_.rateLimited;
    // Each message over the rate costs a strike. While strikes last only the message is lost; once
    // they run out the client is disconnected.
    if (!c.strikes.Take(now)) {
      Expel(c, op, Reason::RateLimitExceeded, "kept sending over the rate limit");
      return;
    }
    Refuse(c, op, Reason::RateLimited, "message dropped: over the per-client rate limit");
    return;
  }

  auto decoded = decoder_.Decode(bytes);
  if (!decoded.ok()) {
    Expel(c, op, decoded.error == WireError::Oversized ? Reason::Oversized : Reason::Malformed,
          decoded.text);
    return;
  }
  if (!c.hello && !std::holds_alternative<Hello>(*decoded.message)) {
    Expel(c, op, Reason::NotAuthenticated, "the first message must be Hello");
    return;
  }
  // Any valid message wakes an inactive player, and does so before its handler runs: the others
  // hear that the player is back before they see what it did.
  if (RoomPlayer* p = PlayerFor(c); p && p->inactive) SetInactive(*c.room, *p, false);
  // Handlers may expel the client: nothing after this line touches `c`.
  std::visit([&](auto& m) { Handle(c, m); }, *decoded.message);
  decoder_.Recycle(std::move(*decoded.message));
}

void RoomServer::Tick(double now) {
  now_ = now;
  // Stream windows whose deadline passed go out even if a streaming player stayed silent. The
  // rooms are looked through only when the earliest deadline seen has come, not every round.
  if (now >= nextStreamDeadline_) {
    // Rebuilt from the windows still open. With a hold of 0.1 s and windows opened at 10.00 and
    // 10.05, a tick at 10.12 flushes the first and leaves 10.15 as the next deadline.
    nextStreamDeadline_ = std::numeric_limits<double>::infinity();
    for (auto it = rooms_.begin(); it != rooms_.end(); ++it) {
      ServerRoom& room = *it->second;
      if (!room.stream.open) continue;
      if (now - room.stream.openedAt >= settings_.streamHold) {
        FlushStream(room);
      } else {
        nextStreamDeadline_ = std::min(nextStreamDeadline_, room.stream.openedAt + settings_.streamHold);
      }
    }
  }
  if (now < nextSweep_) return;
  nextSweep_ = now + kSweepInterval;
  directory_->Sweep(now);
  DropExpiredHolds();
  // Addresses with no connection whose connect budget has filled up again are forgotten.
  std::erase_if(addresses_, [&](const auto& entry) {
    const AddressUse& use = entry.second;
    // The name-join budget must have refilled too, or reconnecting would reset it.
    const double refill = std::max(settings_.connectBurstPerAddress / settings_.connectsPerSecondPerAddress,
                                   settings_.namedJoinBurstPerAddress / settings_.namedJoinsPerSecondPerAddress);
    // Burst over rate is the time an empty budget takes to fill: a burst of 10 at 2 a second gives
    // 5 s. The longer of the two times decides, and an address with open connections is kept
    // regardless.
    return use.connections == 0 && now - use.lastConnect > refill;
  });

  // The ids are copied because dropping a client changes clients_ while the loop runs; each one is
  // looked up afresh for the same reason.
  std::vector<ConnectionId> ids;
  ids.reserve(clients_.size());
  for (auto& [id, c] : clients_) ids.push_back(id);
  for (ConnectionId id : ids) {
    auto it = clients_.find(id);
    if (it == clients_.end()) continue;
    Client& c = *it->second;
    double silence = now - c.lastHeard;
    // A reservation not used in time is given back while its client stays connected, so the seat
    // or name does not remain blocked.
    if (c.held && now > c.held->expires) DropHeld(c);
    // At most one of these branches applies per sweep. The lobby limit counts from when the client
    // was last in a room, however much it sends; the two silence limits count from its last
    // message.
    if (!c.hello && now - c.connectedAt > settings_.helloTimeout) {
      Expel(c, Op::Hello, Reason::NotAuthenticated, "no Hello in time");
    } else if (!c.room && now - c.outsideSince > settings_.lobbyIdleLimit) {
      ++stats_.idleClosed;
      Log(Describe(c) + " closed: outside any room for " + std::to_string(now - c.outsideSince) + " s");
      DropClient(id, Reason::Idle);
    } else if (silence > settings_.dropAfter) {
      Log(Describe(c) + " timed out after " + std::to_string(silence) + " s of silence");
      DropClient(id, Reason::Timeout);
    } else if (silence > settings_.inactiveAfter) {
      // The first stage of silence, seen only if inactiveAfter is below dropAfter. With 5 and 30,
      // a player silent for 12 s is marked inactive and keeps its place; past 30 s it is dropped.
      // The check on p->inactive keeps the change from being announced again on every sweep.
      if (RoomPlayer* p = PlayerFor(c); p && !p->inactive) SetInactive(*c.room, *p, true);
    }
  }
}

// ---- lobby and rooms ----------------------------------------------------------------------

void RoomServer::Handle(Client& c, JoinLobby&) {
  if (c.room) {
    Refuse(c, Op::JoinLobby, Reason::AlreadyInRoom, "leave the room first");
    return;
  }
  // The flag goes along in the reservation if the client is redirected, and EnterRoom clears it.
  c.inLobby = true;
  SendTo(c, JoinedLobby{});
}

// Tries the seat a redirect brought, then asks the directory for one. Every seat obtained on the
// way is either used by EnterRoom, passed on to SendElsewhere or released before returning or
// trying again.
void RoomServer::Handle(Client& c, JoinRandom&) {
  if (c.room) {
    Log("join random refused for " + Describe(c) + ": already in a room");
    CountRefusal(Reason::AlreadyInRoom);
    SendTo(c, JoinRandomFailed{Reason::AlreadyInRoom, "already in a room"});
    return;
  }
  if (c.held && c.held->kind == Reservation::Kind::Seat) {
    // The seat a redirect reserved, if its room still takes players; otherwise search again.
    Reservation seat = std::move(*c.held);
    // Moving the value out leaves the optional engaged. Without the reset a later DropHeld would
    // release the same reservation a second time.
    c.held.reset();
    ServerRoom* room = LocalRoom(seat.room, seat.roomId);
    // The room may have changed since the seat was reserved. A random join also asks for a visible
    // room, which a join by name does not.
    if (room && room->open && room->visible && !room->full()) {
      if (!MayBeSent(c, *room)) {
        directory_->Release(seat);
        CountRefusal(Reason::RateLimited);
        SendTo(c, JoinRandomFailed{Reason::RateLimited, "joined rooms too often: try again in a few seconds"});
        return;
      }
      EnterRoom(c, *room, false);
      return;
    }
    directory_->Release(seat);
  }
  // A seat was dealt with above, so what may be left is another kind of reservation, such as a
  // room name. Choosing to join gives it up.
  DropHeld(c);
  if (std::string why = directory_->Unavailable(); !why.empty()) {
    Log("join random refused for " + Describe(c) + ": " + why);
    CountRefusal(Reason::ServerFull);
    SendTo(c, JoinRandomFailed{Reason::ServerFull, std::move(why)});
    return;
  }
  // The oldest room with a free seat on any worker: the seat is reserved at once, so the room
  // cannot fill up while the player is on its way to another worker.
  for (int attempt = 0; attempt < 4; ++attempt) {
    // A further try follows only when the room found is on this worker and cannot take the player
    // after all. Every other outcome ends the search at once.
    auto found = directory_->ReserveRandomSeat(c.appVersion, worker_);
    if (!found) break;
    if (found->worker != worker_) {
      Reservation seat{Reservation::Kind::Seat, found->name, found->id, found->worker, c.userId, c.inLobby,
                       now_ + settings_.redirectTokenLifetime};
      // No release is needed on failure: SendElsewhere returns false only when the reservation has
      // already been given back.
      if (SendElsewhere(c, Op::JoinRandom, std::move(seat))) return;
      CountRefusal(Reason::ServerFull);
      SendTo(c, JoinRandomFailed{Reason::ServerFull, "too many players on their way between workers"});
      return;
    }
    ServerRoom* room = LocalRoom(found->name, found->id);
    if (room && !room->full()) {
      if (!MayBeSent(c, *room)) {
        directory_->Release(Reservation{Reservation::Kind::Seat, found->name, found->id, worker_, {}, false, 0});
        CountRefusal(Reason::RateLimited);
        SendTo(c, JoinRandomFailed{Reason::RateLimited, "joined rooms too often: try again in a few seconds"});
        return;
      }
      EnterRoom(c, *room, false);
      return;
    }
    // Out of join numbers: it takes nobody any more.
    directory_->Release(Reservation{Reservation::Kind::Seat, found->name, found->id, worker_, {}, false, 0});
    // Closes the room in the directory alone, so that the next try is given a different one. The
    // room's own open flag stays as it is.
    if (room) directory_->SetFlags(room->name(), room->age(), false, room->visible);
  }
  // Finding no room is an ordinary answer and is not counted as a refusal.
  SendTo(c, JoinRandomFailed{Reason::NoMatchingRoom, "no open room to join"});
}

// The seat held from a redirect is tried before the budgets for named joins, so a player arriving
// from another worker pays for no further try here. Each way out goes through EnterRoom, a
// redirect or fail, and a reserved seat is released before fail is called.
void RoomServer::Handle(Client& c, JoinRoom& m) {
  auto fail = [&](Reason reason, std::string text) {
    CountRefusal(reason);
    Log("join by name refused for " + Describe(c) + ": " + std::string(ReasonName(reason)));
    SendTo(c, JoinRoomFailed{reason, std::move(text)});
  };
  if (c.room) return fail(Reason::AlreadyInRoom, "already in a room");
  if (c.held && c.held->kind == Reservation::Kind::Seat && c.held->room == m.name) {
    // The seat a redirect reserved in this room, if it still takes the player.
    Reservation seat = std::move(*c.held);
    c.held.reset();
    ServerRoom* room = LocalRoom(seat.room, seat.roomId);
    if (room && room->open && !room->full()) {
      if (MayBeSent(c, *room)) {
        EnterRoom(c, *room, false);
        return;
      }
      directory_->Release(seat);
      return fail(Reason::RateLimited, "joined rooms too often: try again in a few seconds");
    }
    directory_->Release(seat);
    return fail(room ? Reason::RoomClosed : Reason::NoSuchRoom, "the room no longer takes players");
  }
  DropHeld(c);
  // Every try counts, per connection and per address: a hidden room's name is its only lock.
  AddressUse* use = nullptr;
  // Address 0 has no shared record, so such a connection is limited by its own budget alone.
  if (c.address != 0) {
    auto it = addresses_.find(c.address);
    if (it != addresses_.end()) use = &it->second;
  }
  // The connection's budget is asked first; when it is empty the address is not charged for the
  // try.
  if (!c.namedJoins.Take(now_) || (use && !use->namedJoins.Take(now_))) {
    ++stats_.rateLimited;
    return fail(Reason::RateLimited, "too many tries at joining a room by name; wait a little");
  }
  // Tested after the budgets, so even an empty name costs a try.
  if (m.name.empty()) return fail(Reason::NoSuchRoom, "no room of that name");
  if (std::string why = directory_->Unavailable(); !why.empty()) return fail(Reason::ServerFull, std::move(why));
  RoomDirectory::Found found;
  // Reserved is the one result that goes on. From there the seat in found is occupied and has to
  // be used, handed on or released.
  switch (directory_->ReserveNamedSeat(m.name, c.appVersion, worker_, found)) {
    case RoomDirectory::NamedSeat::Reserved: break;
    case RoomDirectory::NamedSeat::NoSuchRoom: return fail(Reason::NoSuchRoom, "no room of that name");
    case RoomDirectory::NamedSeat::Closed: return fail(Reason::RoomClosed, "the room's match has started");
    case RoomDirectory::NamedSeat::Full: return fail(Reason::ServerFull, "the room is full");
  }
  if (found.worker != worker_) {
    Reservation seat{Reservation::Kind::Seat, found.name, found.id, found.worker, c.userId, c.inLobby,
                     now_ + settings_.redirectTokenLifetime};
    if (SendElsewhere(c, Op::JoinRoom, std::move(seat))) return;
    return fail(Reason::ServerFull, "too many players on their way between workers");
  }
  ServerRoom* room = LocalRoom(found.name, found.id);
  if (room && room->open && !room->full()) {
    if (MayBeSent(c, *room)) {
      EnterRoom(c, *room, false);
      return;
    }
    directory_->Release(Reservation{Reservation::Kind::Seat, found.name, found.id, worker_, {}, false, 0});
    return fail(Reason::RateLimited, "joined rooms too often: try again in a few seconds");
  }
  // Also reached when no room with the reserved id runs here, not just when the room is closed or
  // full.
  directory_->Release(Reservation{Reservation::Kind::Seat, found.name, found.id, worker_, {}, false, 0});
  fail(Reason::RoomClosed, "the room no longer takes players");
}

// A room counts as in a match once it is closed, whoever closed it. Its players are split into
// active and inactive with no overlap, and clients outside any room do not appear.
RoomCensus RoomServer::Census() const {
  RoomCensus census;
  for (const auto& [name, room] : rooms_) {
    ++(room->open ? census.lobby : census.inMatch);
    for (const RoomPlayer& p : room->players()) ++(p.inactive ? census.inactive : census.players);
  }
  return census;
}

// The reverse of ReasonSlot, for reading the refusedFor counters. Slots 0 to 31 map to codes from
// 1000, 32 to 47 from 2000 and the rest from 3000: slot 35 gives 2003, slot 50 gives 3002. The
// result is mapped back to its slot as a check, so a slot without a reason gives None.
Reason ReasonOfSlot(std::size_t slot) {
  const std::uint32_t code = slot >= 48 ? 3000 + static_cast<std::uint32_t>(slot - 48)
                             : slot >= 32 ? 2000 + static_cast<std::uint32_t>(slot - 32)
                                          : 1000 + static_cast<std::uint32_t>(slot);
  const Reason r = ReasonFromCode(code);
  return r != Reason::None && ReasonSlot(r) == slot ? r : Reason::None;
}

// The name alone is not enough: a reservation may be for an earlier room of the same name. A
// room's age() is the id the directory gave it when it was made, so a mismatch means a different
// room.
ServerRoom* RoomServer::LocalRoom(const std::string& name, std::uint64_t id) {
  auto it = rooms_.find(name);
  return it == rooms_.end() || it->second->age() != id ? nullptr : it->second.get();
}

// Takes the reservation over in either case. On true the client has been sent a redirect and the
// caller must just return; on false nothing was sent and the reservation has been given back, so
// the caller reports the failure and does not release.
bool RoomServer::SendElsewhere(Client& c, Op op, Reservation reservation) {
  const WorkerAddress to = directory_->address(reservation.worker);
  // Kept aside because the reservation is moved into Issue below and the worker is needed
  // afterwards.
  const std::size_t worker = reservation.worker;
  // A newer token replaces the connection's older one; the connections of one address hold
  // a bounded number between them.
  AddressUse* use = nullptr;
  if (c.address != 0) {
    use = &addresses_[c.address];
    // Only a connection without a token can hit the limit, since a replacement adds none. With a
    // limit of 3 and 3 tokens out, a fourth connection is refused while each of the three may
    // still be redirected again.
    if (!c.issued && use->tokens >= settings_.maxRedirectsPerAddress) {
      directory_->Release(reservation);
      return false;
    }
  }
  auto token = directory_->Issue(std::move(reservation), worker_, c.id);
  if (!token) {
    // The directory gave the older token back with the newer one's reservation.
    if (c.issued && use && use->tokens > 0) --use->tokens;
    c.issued.reset();
    return false;
  }
  // The counterpart of the test above: the address is charged for a connection's first token and
  // not for those that replace it.
  if (!c.issued && use) ++use->tokens;
  // The token is copied here before the message below takes it by move. ReleaseIssued needs it to
  // give the reservation back.
  c.issued = Issued{*token, worker};
  ++stats_.redirects;
  SendTo(c, Redirect{static_cast<std::uint8_t>(op), to.host, to.port, std::move(*token)});
  return true;
}

void RoomServer::ReleaseIssued(Client& c) {
  if (!c.issued) return;
  Reservation given;
  // Taking the token as its own client would is what ends it everywhere; one already used or
  // expired is gone already (an expired one's seat is given back by the directory).
  if (directory_->Redeem(c.issued->token, c.issued->worker, c.userId, now_, given) == RoomDirectory::RedeemResult::Ok) {
    directory_->Release(given);
    ++stats_.tokensReleased;
  }
  // Lowered even if the token was used or had expired: the count follows the tokens noted on
  // connections, not those still valid in the directory.
  if (c.address != 0) {
    if (auto use = addresses_.find(c.address); use != addresses_.end() && use->second.tokens > 0) --use->second.tokens;
  }
  c.issued.reset();
}

// Adds up roughly what EnterRoom would send and charges it to the client's join budget. Room
// properties of 2,000 bytes, a cache of 10,000 and four players of 510 each come to 14,040. As it
// spends budget, it is called just before entering and not as a mere query.
bool RoomServer::MayBeSent(Client& c, const ServerRoom& room) {
  std::size_t bytes = room.propertyBytes + room.cachedBytes();
  for (const RoomPlayer& p : room.players()) bytes += p.propertyBytes + p.nickname.size();
  if (c.joinBytes.Take(now_, static_cast<double>(bytes))) return true;
  ++stats_.joinsPaced;
  Log("join refused for " + Describe(c) + ": room \"" + room.name() + "\" would send " + std::to_string(bytes) +
      " bytes, over its budget of join bytes");
  return false;
}

// Only counts and logs. The client keeps its record and its room.
void RoomServer::OnSendFailed(ConnectionId id, std::size_t bytes, double now) {
  now_ = now;
  ++stats_.sendsFailed;
  auto it = clients_.find(id);
  Log("could not send " + std::to_string(bytes) + " bytes to " +
      (it == clients_.end() ? "connection " + std::to_string(id) : Describe(*it->second)));
}

void RoomServer::DropHeld(Client& c) {
  if (!c.held) return;
  directory_->Release(*c.held);
  c.held.reset();
}

void RoomServer::Handle(Client& c, ListRooms&) {
  if (!c.roomLists.Take(now_)) {
    Refuse(c, Op::ListRooms, Reason::RateLimited, "room lists are limited per client");
    return;
  }
  SendTo(c, RoomList{directory_->List(c.appVersion, kMaxListedRooms)});
}

// The request is checked against the limits before the directory is asked, so one refused for its
// size registers no name.
void RoomServer::Handle(Client& c, CreateRoom& m) {
  auto fail = [&](Reason reason, std::string text) {
    CountRefusal(reason);
    Log("create room refused for " + Describe(c) + ": " + std::string(ReasonName(reason)) + " (" +
        text + ")");
    SendTo(c, CreateRoomFailed{reason, std::move(text)});
  };
  if (c.room) return fail(Reason::AlreadyInRoom, "already in a room");
  if (m.maxPlayers > settings_.maxPlayersPerRoom) {
    return fail(Reason::InvalidArgument, "at most " + std::to_string(settings_.maxPlayersPerRoom) +
                                             " players per room");
  }
  std::uint32_t propertyBytes = EncodedSize(m.properties);
  if (propertyBytes > settings_.maxRoomPropertyBytes) {
    return fail(Reason::InvalidArgument, "room properties of " + std::to_string(propertyBytes) +
                                             " bytes, limit " +
                                             std::to_string(settings_.maxRoomPropertyBytes));
  }
  // Zero asks for the server's own limit: with a limit of 8, 0 becomes 8 and 5 stays 5, while 9
  // was refused above.
  const std::uint32_t maxPlayers = m.maxPlayers == 0 ? settings_.maxPlayersPerRoom : m.maxPlayers;
  std::string name;
  std::uint64_t id = 0;
  // An empty name accepts the reserved one. A different name gives the reservation up and starts
  // over in the other branch.
  if (c.held && c.held->kind == Reservation::Kind::Name && (m.name.empty() || m.name == c.held->room)) {
    // The name a redirect reserved on this worker: the room is made here now.
    Reservation reserved = std::move(*c.held);
    c.held.reset();
    // The redirecting worker added the name as a mere reservation. This turns the entry into a
    // real room with the flags and size of the present request.
    if (!directory_->ActivateRoom(reserved.room, reserved.roomId, m.open, m.visible, maxPlayers)) {
      return fail(Reason::InvalidArgument, "the reserved room name is gone");
    }
    name = reserved.room;
    id = reserved.roomId;
  } else {
    DropHeld(c);
    name = m.name.empty() ? directory_->NewRoomName() : m.name;
    std::size_t worker = directory_->PlaceRoom(worker_);
    bool here = worker == worker_;
    // The last flag marks the entry as reserved when the room belongs on another worker. On
    // success id holds the room's id, which must go into the room or the redirect.
    switch (directory_->AddRoom(name, worker, c.appVersion, m.open, m.visible, maxPlayers, !here, id)) {
      case RoomDirectory::AddResult::Added: break;
      case RoomDirectory::AddResult::NameTaken: return fail(Reason::RoomNameTaken, "a room named \"" + name + "\" exists");
      case RoomDirectory::AddResult::TooManyRooms: return fail(Reason::ServerFull, "too many rooms");
      case RoomDirectory::AddResult::Unavailable: {
        std::string why = directory_->Unavailable();
        return fail(Reason::ServerFull, why.empty() ? "the room directory did not answer" : why);
      }
    }
    if (!here) {
      Reservation reservation{Reservation::Kind::Name, name, id, worker, c.userId, c.inLobby,
                              now_ + settings_.redirectTokenLifetime};
      // A failed redirect has already given the name back, so only the client is left to be told.
      if (!SendElsewhere(c, Op::CreateRoom, std::move(reservation))) {
        fail(Reason::ServerFull, "too many players on their way between workers");
      }
      return;
    }
  }
  // The new id is passed below, so it is the entry just added that is withdrawn; the room still
  // running has an id of its own.
  if (rooms_.count(name)) {
    // A room of this worker that is no longer in a region's directory (this node lost its
    // lease and registered again) still runs under the name.
    directory_->RemoveRoom(name, id);
    return fail(Reason::RoomNameTaken, "a room named \"" + name + "\" exists");
  }
  auto room = std::make_unique<ServerRoom>(name, c.appVersion, id, m, settings_.maxPlayersPerRoom);
  // Stored so that MayBeSent can add it up without encoding the table at every join.
  room->propertyBytes = propertyBytes;
  // Taken before ownership moves into the map. The room itself stays where it is on the heap, so
  // the reference remains valid.
  ServerRoom& ref = *room;
  rooms_.emplace(name, std::move(room));
  Log(Describe(c) + " created room \"" + name + "\"");
  // Sent ahead of EnterRoom, so the client has the final name, which may have been generated,
  // before the room's snapshot arrives.
  SendTo(c, RoomCreated{name});
  EnterRoom(c, ref, true);
}

// The caller has already made sure that the client is in no room, that the room takes it and that
// a seat is reserved, or has just created the room. Nothing is checked again here.
void RoomServer::EnterRoom(Client& c, ServerRoom& room, bool) {
  c.inLobby = false;
  // Tells the directory that the seat is now occupied; LeaveCurrentRoom answers it with SeatFreed.
  directory_->SeatTaken(room.name(), room.age());
  RoomPlayer& p = room.AddPlayer(c.id, c.nickname, c.userId);
  c.room = &room;
  c.actor = p.actor;
  PublishResumeToken(c);
  // The joiner first learns the room as it stands, then what the room cached for late
  // joiners in arrival order; live traffic follows on the same ordered channel.
  SendTo(c, room.Snapshot(p.actor, now_));
  // Cached events are kept as encoded relays, so they go out unchanged, with their original sender
  // and time.
  for (const CachedEvent& e : room.cache()) SendBytes(c.id, Channel::Reliable, e.message);
  // The others are told last, and the joiner is left out since its snapshot covers it.
  PlayerInfo info{p.actor, p.nickname, false, p.properties};
  SendMany(room.Connections(p.actor), Channel::Reliable, Encode(PlayerEntered{info}));
}

void RoomServer::Handle(Client& c, LeaveRoom&) {
  if (!RoomFor(c, Op::LeaveRoom)) return;
  LeaveCurrentRoom(c, true);
}

// Does nothing outside a room. The room may be destroyed here when its last player goes, so
// callers must not use a room pointer obtained earlier.
void RoomServer::LeaveCurrentRoom(Client& c, bool tellClient) {
  if (!c.room) return;
  ServerRoom& room = *c.room;
  std::int32_t actor = c.actor;
  // The player is removed before anything is broadcast, so it gets none of the messages below. The
  // answer is kept for later: the others hear of the departure first and of a new master after it.
  bool masterChanged = room.RemovePlayer(actor);
  // Done while the client still has its room and actor, just as EnterRoom publishes only after
  // both are set.
  UnpublishResumeToken(c);
  c.room = nullptr;
  c.actor = 0;
  // Starts the lobby idle time afresh; otherwise a player leaving after a long match could be
  // closed at the next sweep.
  c.outsideSince = now_;
  if (tellClient) SendTo(c, LeftRoom{});
  directory_->SeatFreed(room.name(), room.age());
  if (room.empty()) {
    Log("room \"" + room.name() + "\" closed: nobody left");
    directory_->RemoveRoom(room.name(), room.age());
    // Destroys the room, so the reference is dead from here on and the function must return.
    rooms_.erase(rooms_.find(room.name()));
    return;
  }
  SendMany(room.Connections(), Channel::Reliable, Encode(PlayerLeft{actor}));
  if (masterChanged) AnnounceMaster(room);
  MaybeFlushStream(room);
}

// An inactive player keeps its place, its actor number and its share of the room's traffic; it
// only stops being waited for and may lose the master role.
void RoomServer::SetInactive(ServerRoom& room, RoomPlayer& p, bool inactive) {
  p.inactive = inactive;
  std::int32_t actor = p.actor;
  Log("actor " + std::to_string(actor) + " in room \"" + room.name() + "\" is " +
      (inactive ? "inactive" : "active again"));
  // Everyone, the player itself included, learns it at the same place in the room's traffic.
  SendMany(room.Connections(), Channel::Reliable, Encode(PlayerInactive{actor, inactive}));
  // The open stream window no longer waits for this player. If it was the last one missing, the
  // call at the end can send the window without waiting for its deadline.
  if (inactive) room.stream.expected.erase(actor);
  if (room.ReassignMaster()) AnnounceMaster(room);
  MaybeFlushStream(room);
}

void RoomServer::AnnounceMaster(ServerRoom& room) {
  SendMany(room.Connections(), Channel::Reliable, Encode(MasterSwitched{room.master}));
}

// Sends the refusal itself, so a handler that gets null has only to return.
ServerRoom* RoomServer::RoomFor(Client& c, Op op) {
  if (!c.room) Refuse(c, op, Reason::NotInRoom, "join a room first");
  return c.room;
}

RoomPlayer* RoomServer::PlayerFor(Client& c) {
  return c.room ? c.room->FindPlayer(c.actor) : nullptr;
}

// ---- properties and roles -----------------------------------------------------------------

void RoomServer::Handle(Client& c, SetPlayerProperties& m) {
  ServerRoom* room = RoomFor(c, Op::SetPlayerProperties);
  if (!room) return;
  if (m.actor != c.actor) {
    Refuse(c, Op::SetPlayerProperties, Reason::NotOwnPlayer,
           "actor " + std::to_string(c.actor) + " tried to set the properties of actor " +
               std::to_string(m.actor));
    return;
  }
  RoomPlayer& p = *room->FindPlayer(c.actor);
  Table next = Applied(p.properties, m.changes);
  std::uint32_t size = EncodedSize(next);
  // The limit applies to the table as it would be after the change. With a limit of 1,000, a
  // change that takes 900 stored bytes to 1,100 is refused and the 900 remain; removing keys in
  // the same change can make it fit.
  if (size > settings_.maxPlayerPropertyBytes) {
    Refuse(c, Op::SetPlayerProperties, Reason::InvalidArgument,
           "player properties would take " + std::to_string(size) + " bytes, limit " +
               std::to_string(settings_.maxPlayerPropertyBytes));
    return;
  }
  p.properties = std::move(next);
  p.propertyBytes = size;
  // Only the changes travel, not the whole table, and the writer is left out. They are moved into
  // the message now that Applied has read them.
  SendMany(room->Connections(c.actor), Channel::Reliable,
           Encode(PlayerPropertiesChanged{c.actor, std::move(m.changes)}));
}

void RoomServer::Handle(Client& c, SetRoomProperties& m) {
  ServerRoom* room = RoomFor(c, Op::SetRoomProperties);
  if (!room) return;
  // The rule is stricter than for flags: no other player may change room properties, even to
  // remove one.
  if (room->master != c.actor) {
    Refuse(c, Op::SetRoomProperties, Reason::NotMaster, "only the master client sets room properties");
    return;
  }
  Table next = Applied(room->properties, m.changes);
  std::uint32_t size = EncodedSize(next);
  if (size > settings_.maxRoomPropertyBytes) {
    Refuse(c, Op::SetRoomProperties, Reason::InvalidArgument,
           "room properties would take " + std::to_string(size) + " bytes, limit " +
               std::to_string(settings_.maxRoomPropertyBytes));
    return;
  }
  room->properties = std::move(next);
  room->propertyBytes = size;
  // The sender is left out here, unlike in SetRoomFlags, where it gets the change as well.
  SendMany(room->Connections(c.actor), Channel::Reliable,
           Encode(RoomPropertiesChanged{c.actor, std::move(m.changes)}));
}

void RoomServer::Handle(Client& c, SetRoomFlags& m) {
  ServerRoom* room = RoomFor(c, Op::SetRoomFlags);
  if (!room) return;
  // A flag missing from the mask keeps its value. A mask of kOpen alone with open false closes a
  // visible room and leaves it visible.
  const bool open = (m.mask & SetRoomFlags::kOpen) ? m.open : room->open;
  const bool visible = (m.mask & SetRoomFlags::kVisible) ? m.visible : room->visible;
  // Any player may close or hide the room (every peer runs its own wait before the match
  // starts); opening or showing it again is the master's.
  if (((open && !room->open) || (visible && !room->visible)) && room->master != c.actor) {
    Refuse(c, Op::SetRoomFlags, Reason::NotMaster, "only the master client opens or shows the room");
    return;
  }
  // A second close changes nothing and tells nobody anything.
  if (open == room->open && visible == room->visible) return;
  room->open = open;
  room->visible = visible;
  // The directory has its own copy of the flags, and joins coming through other workers are
  // decided there.
  directory_->SetFlags(room->name(), room->age(), open, visible);
  // The writer too: every peer takes the change at the same place in the room's traffic (the
  // players who entered before it are in every peer's list, those refused after it in none).
  SendMany(room->Connections(), Channel::Reliable, Encode(RoomFlagsChanged{room->open, room->visible}));
}

void RoomServer::Handle(Client& c, SetNickname& m) {
  if (const std::string_view why = nickname::FormProblem(m.nickname); !why.empty()) {
    Refuse(c, Op::SetNickname, Reason::InvalidNickname, "nickname refused: " + std::string(why));
    return;
  }
  // Kept on the connection even outside a room, as EnterRoom gives it to the player it adds.
  c.nickname = m.nickname;
  RoomPlayer* p = PlayerFor(c);
  if (!p) return;
  p->nickname = m.nickname;
  SendMany(c.room->Connections(c.actor), Channel::Reliable,
           Encode(NicknameChanged{c.actor, std::move(m.nickname)}));
}

void RoomServer::Handle(Client& c, SetMaster& m) {
  ServerRoom* room = RoomFor(c, Op::SetMaster);
  if (!room) return;
  if (room->master != c.actor) {
    Refuse(c, Op::SetMaster, Reason::NotMaster, "only the master client hands the role over");
    return;
  }
  RoomPlayer* target = room->FindPlayer(m.actor);
  if (!target) {
    Refuse(c, Op::SetMaster, Reason::NoSuchPlayer, "no actor " + std::to_string(m.actor) + " in the room");
    return;
  }
  if (target->inactive) {
    Refuse(c, Op::SetMaster, Reason::InvalidArgument, "actor " + std::to_string(m.actor) + " is inactive");
    return;
  }
  // Handing the role to its present holder is accepted silently, with no announcement.
  if (room->master == m.actor) return;
  room->master = m.actor;
  AnnounceMaster(*room);
}

// ---- views: RPCs, creation, destruction, streams ------------------------------------------

void RoomServer::Handle(Client& c, RpcRequest& m) {
  ServerRoom* room = RoomFor(c, Op::RpcRequest);
  if (!room) return;
  if (m.method.empty()) {
    Refuse(c, Op::RpcRequest, Reason::InvalidArgument, "empty method name");
    return;
  }
  if (IsNetworkedView(m.view)) {
    // Zero means the room has no such view. Otherwise only its owner may send RPCs on it, unlike
    // scene views, which belong to no player.
    std::int32_t owner = room->OwnerOf(m.view);
    if (owner == 0) {
      Refuse(c, Op::RpcRequest, Reason::NoSuchView, "\"" + m.method + "\" on view " + std::to_string(m.view));
      return;
    }
    if (owner != c.actor) {
      Refuse(c, Op::RpcRequest, Reason::NotOwner,
             "\"" + m.method + "\" on view " + std::to_string(m.view) + " owned by actor " +
                 std::to_string(owner));
      return;
    }
  } else if (!IsSceneView(m.view)) {
    Refuse(c, Op::RpcRequest, Reason::NoSuchView, std::to_string(m.view) + " is not a view number");
    return;
  }
  // Scene views carry RPCs from every player (chat); their receivers check the sender when
  // only the master may send (the round view).
  Bytes relay = Encode(RpcRelay{m.view, m.method, c.actor, now_, std::move(m.args)});
  // The relay is encoded once for all receivers, with the sender taken from the connection and not
  // from the request. The first two kinds leave the sender out. AllViaServer includes it, so that
  // it sees the call at the same place in the room's order as everyone else.
  switch (m.kind) {
    case RpcKind::All:
      SendMany(room->Connections(c.actor), Channel::Reliable, relay);
      break;
    case RpcKind::AllBuffered:
      // A full cache costs only later joiners the call: those present still get it, and the sender
      // is told.
      if (room->CanCache(c.actor, relay.size(), settings_.maxCachedEvents, settings_.maxCachedBytes)) {
        room->Cache(CachedEvent{CachedEvent::Kind::BufferedRpc, c.actor, m.view, relay});
      } else {
        Refuse(c, Op::RpcRequest, Reason::CacheFull, "\"" + m.method + "\" relayed but not buffered");
      }
      SendMany(room->Connections(c.actor), Channel::Reliable, relay);
      break;
    case RpcKind::AllViaServer:
      SendMany(room->Connections(), Channel::Reliable, relay);
      break;
  }
}

void RoomServer::Handle(Client& c, InstantiateRequest& m) {
  ServerRoom* room = RoomFor(c, Op::InstantiateRequest);
  if (!room) return;
  // Clients choose view numbers themselves, each within the block of its own actor, so two players
  // cannot pick the same one.
  if (!IsNetworkedView(m.view) || ViewBlockOwner(m.view) != c.actor) {
    Refuse(c, Op::InstantiateRequest, Reason::InvalidArgument,
           "view " + std::to_string(m.view) + " is not in the block of actor " + std::to_string(c.actor));
    return;
  }
  if (room->views.count(m.view)) {
    Refuse(c, Op::InstantiateRequest, Reason::InvalidArgument, "view " + std::to_string(m.view) + " exists");
    return;
  }
  if (m.path.empty()) {
    Refuse(c, Op::InstantiateRequest, Reason::InvalidArgument, "empty resource path");
    return;
  }
  Bytes relay = Encode(InstantiateRelay{m.view, m.path, m.position, m.rotation, c.actor, now_});
  // Unlike a buffered RPC, a creation that cannot be cached is refused outright: later joiners
  // would otherwise get traffic for an object they never heard of.
  if (!room->CanCache(c.actor, relay.size(), settings_.maxCachedEvents, settings_.maxCachedBytes)) {
    Refuse(c, Op::InstantiateRequest, Reason::CacheFull, "\"" + m.path + "\" not created");
    return;
  }
  // From here OwnerOf answers for this view, which later RPCs and the destroy request depend on.
  room->views[m.view] = c.actor;
  room->Cache(CachedEvent{CachedEvent::Kind::Creation, c.actor, m.view, relay});
  SendMany(room->Connections(c.actor), Channel::Reliable, relay);
}

void RoomServer::Handle(Client& c, DestroyRequest& m) {
  ServerRoom* room = RoomFor(c, Op::DestroyRequest);
  if (!room) return;
  if (!IsNetworkedView(m.view)) {
    Refuse(c, Op::DestroyRequest, Reason::InvalidArgument,
           "view " + std::to_string(m.view) + " is not a networked object's view");
    return;
  }
  std::int32_t owner = room->OwnerOf(m.view);
  if (owner == 0) {
    Refuse(c, Op::DestroyRequest, Reason::NoSuchView, "view " + std::to_string(m.view));
    return;
  }
  if (owner != c.actor) {
    Refuse(c, Op::DestroyRequest, Reason::NotOwner,
           "view " + std::to_string(m.view) + " is owned by actor " + std::to_string(owner));
    return;
  }
  room->views.erase(m.view);
  room->DropView(m.view);
  // A state still waiting in the stream window would otherwise go out after the object's
  // destruction.
  room->stream.entries.erase(m.view);
  SendMany(room->Connections(c.actor), Channel::Reliable, Encode(DestroyRelay{m.view}));
}

void RoomServer::Handle(Client& c, DestroyAllRequest&) {
  ServerRoom* room = RoomFor(c, Op::DestroyAllRequest);
  if (!room) return;
  if (room->master != c.actor) {
    Refuse(c, Op::DestroyAllRequest, Reason::NotMaster, "only the master client destroys all");
    return;
  }
  // Ownership is not asked here: the master clears the networked objects of every player.
  room->DropAllNetworked();
  SendMany(room->Connections(c.actor), Channel::Reliable, Encode(DestroyAllRelay{c.actor}));
}

void RoomServer::Handle(Client& c, TimeRequest& m) {
  // The client's own time is sent back with the server's, so it can work out the round trip
  // without remembering its request.
  SendTo(c, TimeReply{m.clientTime, now_}, Channel::Unreliable);
}

// Every message received counts as a sign of life. The answer is the client's sign that the
// server is there when nothing reliable has gone to it lately: what is sent unreliably may be
// lost however long the link lives.
void RoomServer::Handle(Client& c, KeepAlive& m) {
  // The client's report of what it has received is noted whether or not an answer follows.
  c.backlog.Confirmed(m.received);
  // With the last send at 10.0, a keep-alive at 11.0 gets no answer and one at 11.5 does.
  if (now_ - c.lastSent >= kQuietBeforeKeepAliveReply) SendTo(c, KeepAliveReply{});
}

// ---- output -------------------------------------------------------------------------------

void RoomServer::SendBytes(ConnectionId to, Channel channel, ByteSpan bytes) {
  // The single id is wrapped as a span so that both ways of sending share one Count.
  if (channel == Channel::Reliable) Count(std::span<const ConnectionId>(&to, 1), bytes);
  ++stats_.messagesOut;
  stats_.bytesOut += bytes.size();
  link_.Send(to, channel, bytes);
}

void RoomServer::SendMany(const std::vector<ConnectionId>& to, Channel channel, ByteSpan bytes) {
  if (to.empty()) return;
  if (channel == Channel::Reliable) Count(to, bytes);
  // Counted per receiver: 100 bytes to seven players make seven messages and 700 bytes.
  stats_.messagesOut += to.size();
  stats_.bytesOut += bytes.size() * to.size();
  link_.SendToMany(to, channel, bytes);
}

void RoomServer::CountRefusal(Reason reason) {
  ++stats_.refusals;
  ++stats_.refusedFor[ReasonSlot(reason)];
}

// For requests that are wrong but leave the client connected. Each one is counted and offered to
// the log, while the reply has a budget of its own, so a stream of bad requests does not draw an
// equal stream of answers.
void RoomServer::Refuse(Client& c, Op op, Reason reason, std::string text) {
  CountRefusal(reason);
  Log("refused " + std::string(OpName(static_cast<std::uint8_t>(op))) + " from " + Describe(c) +
      ": " + std::string(ReasonName(reason)) + " (" + text + ")");
  if (c.refusals.Take(now_)) SendTo(c, Refusal{reason, static_cast<std::uint8_t>(op), std::move(text)});
}

// Ends the connection, so the caller must return without touching the client again. It adds to
// expelled and not to refusals, yet shares refusedFor, whose sum can therefore be larger than
// refusals. The reason is sent without a budget, as it goes out at most once per connection.
void RoomServer::Expel(Client& c, Op op, Reason reason, std::string text) {
  ++stats_.expelled;
  ++stats_.refusedFor[ReasonSlot(reason)];
  Log("disconnecting " + Describe(c) + ": " + std::string(ReasonName(reason)) + " in " +
      std::string(OpName(static_cast<std::uint8_t>(op))) + " (" + text + ")");
  SendTo(c, Refusal{reason, static_cast<std::uint8_t>(op), std::move(text)});
  DropClient(c.id, reason);
}

// The id is taken by value because Expel passes the one stored in the client's own record. The
// room is left first, while that record is still there, and the link is told last.
void RoomServer::DropClient(ConnectionId id, Reason reason) {
  auto it = clients_.find(id);
  if (it == clients_.end()) return;
  LeaveCurrentRoom(*it->second, false);
  ForgetClient(it);
  link_.Disconnect(id, reason);
}

void RoomServer::Log(std::string text) {
  std::uint64_t droppedBefore = 0;
  // droppedBefore comes back with the number of lines suppressed since the last one let through.
  // With a shared limiter these may be lines of other servers too.
  if (!logLimiter_->Take(now_, droppedBefore)) {
    ++stats_.logLinesDropped;
    return;
  }
  if (droppedBefore > 0) text += " (" + std::to_string(droppedBefore) + " lines dropped before this one)";
  if (settings_.log) {
    settings_.log(text);
  } else {
    std::fprintf(stderr, "[room server %s] %s\n", settings_.region.c_str(), text.c_str());
  }
}

// Shows the client as it is at the moment, so timeouts are logged before DropClient takes it out
// of its room.
std::string RoomServer::Describe(const Client& c) const {
  std::string s = "connection " + std::to_string(c.id);
  if (!c.userId.empty()) s += " (user \"" + c.userId + "\")";
  if (c.room) s += " as actor " + std::to_string(c.actor) + " in room \"" + c.room->name() + "\"";
  return s;
}

}  // namespace scramble::net
