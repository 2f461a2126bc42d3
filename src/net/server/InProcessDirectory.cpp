/*
 * Keeps the rooms of the process, their seat counts, the tokens that hold seats for players on
 * their way, and the places stored under resume tokens. A seat is first counted in `reserved`, by
 * AddRoom or a reserve call; SeatTaken then moves it to `players`, or a release gives it back.
 * Issue ties a reservation to a token, and Redeem passes it on to its caller, while expiry or a
 * newer token of the same issuer releases it. Helpers such as FindLocked, Index and ReleaseLocked
 * take no lock: mutex_ is not recursive, so their callers must already hold it.
 */
#include "net/server/InProcessDirectory.h"

#include <algorithm>
#include <limits>

namespace scramble::net {

namespace {

// The worker fills the upper 32 bits, so equal connection ids on two workers stay apart:
// connection 7 of worker 2 gives 0x200000007.
std::uint64_t IssuerKey(std::size_t worker, ConnectionId id) {
  return (static_cast<std::uint64_t>(worker) << 32) | id;
}

}  // namespace

InProcessDirectory::InProcessDirectory(std::size_t workers, Limits limits)
    : RoomDirectory(workers, limits), seats_(RoomDirectory::workers(), 0) {}

void InProcessDirectory::TakeSeats(std::size_t worker, std::uint32_t seats) {
  // Stops at zero, since the counts are unsigned and would wrap: taking 5 from 3 leaves 0.
  seats_[worker] -= std::min(seats_[worker], seats);
}

// ---- rooms ------------------------------------------------------------------------------------

InProcessDirectory::Room* InProcessDirectory::FindLocked(const std::string& name, std::uint64_t id) {
  // A name can be used again once its room is gone, but ids are not reused. Comparing the id keeps
  // a late call for the old room from changing its successor.
  auto it = rooms_.find(name);
  return it == rooms_.end() || it->second.id != id ? nullptr : &it->second;
}

void InProcessDirectory::Index(Room& room) {
  // The list keeps a pointer to the room inside rooms_. Map nodes do not move, so it stays good
  // until the room is erased, and Unindex must come before that.
  if (!room.pending && room.visible) listed_[room.id] = &room;
}

void InProcessDirectory::Unindex(Room& room) { listed_.erase(room.id); }

RoomDirectory::AddResult InProcessDirectory::AddRoom(const std::string& name, std::size_t worker,
                                                const std::string& appVersion, bool open, bool visible,
                                                std::uint32_t maxPlayers, bool pending, std::uint64_t& id) {
  if (draining()) return AddResult::Unavailable;
  std::lock_guard lock(mutex_);
  // The name is checked before the limit, so a taken name is reported as such even when the
  // directory is full.
  if (rooms_.count(name)) return AddResult::NameTaken;
  if (rooms_.size() >= limits().maxRooms) return AddResult::TooManyRooms;
  Room& room = rooms_[name];
  room.name = name;
  room.id = ++nextId_;
  room.worker = worker;
  room.appVersion = appVersion;
  room.open = open;
  room.visible = visible;
  room.pending = pending;
  room.maxPlayers = maxPlayers;
  // Holds the creator's seat until SeatTaken. With maxPlayers 4, three more seats can be reserved
  // meanwhile.
  room.reserved = 1;
  Index(room);
  id = room.id;
  return AddResult::Added;
}

bool InProcessDirectory::ActivateRoom(const std::string& name, std::uint64_t id, bool open, bool visible,
                                 std::uint32_t maxPlayers) {
  std::lock_guard lock(mutex_);
  Room* room = FindLocked(name, id);
  if (!room) return false;
  room->pending = false;
  room->open = open;
  room->visible = visible;
  room->maxPlayers = maxPlayers;
  // A pending room is kept out of the list, so this is where a visible one first becomes open to
  // random joins and listings.
  Index(*room);
  return true;
}

void InProcessDirectory::RemoveRoom(const std::string& name, std::uint64_t id) {
  std::lock_guard lock(mutex_);
  Room* room = FindLocked(name, id);
  if (!room) return;
  // The room's players leave the worker's load with it. Tokens still pointing at the room do no
  // harm later, as ReleaseLocked finds no room with their id.
  TakeSeats(room->worker, room->players);
  Unindex(*room);
  rooms_.erase(name);
}

void InProcessDirectory::SetFlags(const std::string& name, std::uint64_t id, bool open, bool visible) {
  std::lock_guard lock(mutex_);
  Room* room = FindLocked(name, id);
  if (!room) return;
  room->open = open;
  room->visible = visible;
  // Taken out first because Index only adds: a room just hidden has to leave the list, and a
  // pending one stays out.
  Unindex(*room);
  Index(*room);
}

void InProcessDirectory::SeatTaken(const std::string& name, std::uint64_t id) {
  std::lock_guard lock(mutex_);
  Room* room = FindLocked(name, id);
  if (!room) return;
  // The reserved seat becomes a player, so their sum is unchanged: 2 players and 1 reserved become
  // 3 and 0. A player without a reservation is still counted.
  if (room->reserved > 0) --room->reserved;
  ++room->players;
  ++seats_[room->worker];
}

void InProcessDirectory::SeatFreed(const std::string& name, std::uint64_t id) {
  std::lock_guard lock(mutex_);
  Room* room = FindLocked(name, id);
  if (!room || room->players == 0) return;
  --room->players;
  TakeSeats(room->worker, 1);
}

std::string InProcessDirectory::NewRoomName() {
  std::lock_guard lock(mutex_);
  std::string name;
  do {
    // Skips names already in use. The name is not claimed here, so another caller can take it
    // before AddRoom, which then answers NameTaken.
    name = "room-" + std::to_string(++nextName_);
  } while (rooms_.count(name));
  return name;
}

std::size_t InProcessDirectory::PlaceRoom(std::size_t worker) const {
  std::lock_guard lock(mutex_);
  std::size_t best = worker;
  for (std::size_t w = 0; w < seats_.size(); ++w) {
    // Strictly fewer seats are needed to replace the best so far, so on a tie the worker found
    // earlier stays.
    if (w != worker && HasFreeSlot(w) && seats_[w] < seats_[best]) best = w;
  }
  // The room moves only if the gain exceeds the slack. With a slack of 10 and a best of 15 seats,
  // a worker with 25 keeps the room and one with 26 gives it away.
  if (best != worker && seats_[worker] > seats_[best] + limits().placementSlack) return best;
  return worker;
}

std::optional<RoomDirectory::Found> InProcessDirectory::ReserveRandomSeat(const std::string& appVersion, std::size_t worker) {
  if (draining()) return std::nullopt;
  std::lock_guard lock(mutex_);
  // Goes by ascending id, so the oldest room that fits is filled first.
  for (auto& [id, room] : listed_) {
    if (!room->open || room->appVersion != appVersion) continue;
    // Reserved seats count as used, or two clients could be promised the last one: 3 players and 1
    // reserved fill a room of 4.
    if (room->players + room->reserved >= room->maxPlayers) continue;
    if (room->worker != worker && !HasFreeSlot(room->worker)) continue;
    ++room->reserved;
    return Found{room->name, room->id, room->worker};
  }
  return std::nullopt;
}

RoomDirectory::NamedSeat InProcessDirectory::ReserveNamedSeat(const std::string& name, const std::string& appVersion,
                                                              std::size_t worker, Found& found) {
  if (draining()) return NamedSeat::Closed;
  std::lock_guard lock(mutex_);
  auto it = rooms_.find(name);
  // Looks in rooms_, not the list, so a hidden room can be joined by name. A pending room or one
  // of another version is answered as if it did not exist.
  if (it == rooms_.end() || it->second.pending || it->second.appVersion != appVersion) return NamedSeat::NoSuchRoom;
  Room& room = it->second;
  if (!room.open) return NamedSeat::Closed;
  if (room.players + room.reserved >= room.maxPlayers) return NamedSeat::Full;
  if (room.worker != worker && !HasFreeSlot(room.worker)) return NamedSeat::Full;
  ++room.reserved;
  found = Found{room.name, room.id, room.worker};
  return NamedSeat::Reserved;
}

std::vector<ListedRoom> InProcessDirectory::List(const std::string& appVersion, std::size_t max) const {
  std::lock_guard lock(mutex_);
  std::vector<ListedRoom> out;
  for (auto& [id, room] : listed_) {
    if (out.size() >= max) break;
    if (room->appVersion != appVersion) continue;
    // The player count leaves out reserved seats, and closed rooms are listed too, with their
    // flag.
    out.push_back(ListedRoom{room->name, room->players, room->maxPlayers, room->open});
  }
  return out;
}

std::size_t InProcessDirectory::roomCount() const {
  std::lock_guard lock(mutex_);
  return rooms_.size();
}

std::uint32_t InProcessDirectory::SeatsOf(const std::string& name) const {
  std::lock_guard lock(mutex_);
  auto it = rooms_.find(name);
  return it == rooms_.end() ? 0 : it->second.players + it->second.reserved;
}

// ---- redirect tokens ----------------------------------------------------------------------------

std::optional<std::string> InProcessDirectory::Issue(Reservation reservation, std::size_t issuerWorker, ConnectionId issuer) {
  std::string token = RandomToken();
  std::lock_guard lock(mutex_);
  std::uint64_t key = IssuerKey(issuerWorker, issuer);
  // An issuer holds one token at a time. The old one goes before the limit is checked, so an
  // issuer can replace its token even when the table is full.
  if (auto old = tokenOfIssuer_.find(key); old != tokenOfIssuer_.end()) {
    if (auto t = tokens_.find(old->second); t != tokens_.end()) {
      ReleaseLocked(t->second.reservation);
      tokens_.erase(t);
    }
    tokenOfIssuer_.erase(old);
  }
  if (tokens_.size() >= limits().maxReservations) {
    // The seat is given back here, so the caller must not release it again; that could free a seat
    // held for someone else.
    ReleaseLocked(reservation);
    return std::nullopt;
  }
  // With no tokens left the old value is stale and is replaced, not compared. This also has to
  // read `expires` before the reservation is moved.
  nextExpiry_ = tokens_.empty() ? reservation.expires : std::min(nextExpiry_, reservation.expires);
  tokens_.emplace(token, Outstanding{std::move(reservation), key});
  tokenOfIssuer_[key] = token;
  return token;
}

RoomDirectory::RedeemResult InProcessDirectory::Redeem(std::string_view token, std::size_t worker, std::string_view userId,
                                                  double now, Reservation& out) {
  std::lock_guard lock(mutex_);
  auto it = tokens_.find(std::string(token));
  if (it == tokens_.end()) return RedeemResult::Unknown;
  const Reservation& r = it->second.reservation;
  // A token is still good at the exact moment it expires, the same rule as in Sweep.
  if (now > r.expires) {
    ReleaseLocked(r);
    tokenOfIssuer_.erase(it->second.issuerKey);
    tokens_.erase(it);
    return RedeemResult::Expired;
  }
  // A token shown at the wrong worker or by another user stays good for its own client.
  if (r.worker != worker) return RedeemResult::OtherWorker;
  if (r.userId != userId) return RedeemResult::OtherUser;
  // Copied before the erase, as `r` refers into the entry. The seat stays reserved, and the caller
  // now has to take or release it.
  out = r;
  tokenOfIssuer_.erase(it->second.issuerKey);
  tokens_.erase(it);
  return RedeemResult::Ok;
}

void InProcessDirectory::Release(const Reservation& reservation) {
  std::lock_guard lock(mutex_);
  ReleaseLocked(reservation);
}

void InProcessDirectory::ReleaseLocked(const Reservation& r) {
  auto it = rooms_.find(r.room);
  if (it == rooms_.end() || it->second.id != r.roomId) return;
  Room& room = it->second;
  if (r.kind == Reservation::Kind::Name) {
    // A pending room whose creator never came; a live one is its creator's now.
    if (!room.pending) return;
    TakeSeats(room.worker, room.players);
    Unindex(room);
    rooms_.erase(it);
    return;
  }
  // Any other kind holds one seat, not the room itself.
  if (room.reserved > 0) --room.reserved;
}

void InProcessDirectory::Sweep(double now) {
  std::lock_guard lock(mutex_);
  // nextExpiry_ may be too early after a redeem, which costs one needless pass, but not too late,
  // so no expired token is missed.
  if (tokens_.empty() || now <= nextExpiry_) return;
  double next = std::numeric_limits<double>::infinity();
  for (auto it = tokens_.begin(); it != tokens_.end();) {
    if (now > it->second.reservation.expires) {
      ReleaseLocked(it->second.reservation);
      tokenOfIssuer_.erase(it->second.issuerKey);
      it = tokens_.erase(it);
    } else {
      next = std::min(next, it->second.reservation.expires);
      ++it;
    }
  }
  nextExpiry_ = next;
}

std::size_t InProcessDirectory::outstandingTokens() const {
  std::lock_guard lock(mutex_);
  return tokens_.size();
}

void InProcessDirectory::PublishResume(const std::string& token, const ResumePlace& place) {
  std::lock_guard lock(mutex_);
  // A second place under the same token replaces the first. Sweep leaves these entries alone;
  // ForgetResume removes them.
  resumes_[token] = place;
}

void InProcessDirectory::ForgetResume(const std::string& token) {
  std::lock_guard lock(mutex_);
  resumes_.erase(token);
}

std::optional<RoomDirectory::ResumePlace> InProcessDirectory::FindResume(std::string_view token) const {
  std::lock_guard lock(mutex_);
  auto it = resumes_.find(std::string(token));
  if (it == resumes_.end()) return std::nullopt;
  return it->second;
}

}  // namespace scramble::net
