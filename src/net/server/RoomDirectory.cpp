#include "net/server/RoomDirectory.h"

#include <sys/random.h>

#include <algorithm>
#include <limits>

namespace scramble::net {

namespace {

std::uint64_t IssuerKey(std::size_t worker, ConnectionId id) {
  return (static_cast<std::uint64_t>(worker) << 32) | id;
}

}  // namespace

RoomDirectory::RoomDirectory(std::size_t workers, Limits limits) : limits_(limits) {
  workers_.reserve(std::max<std::size_t>(workers, 1));
  for (std::size_t i = 0; i < std::max<std::size_t>(workers, 1); ++i) workers_.push_back(std::make_unique<Worker>());
}

void RoomDirectory::SetAddress(std::size_t worker, WorkerAddress address) {
  auto& hosts = workers_.at(worker)->hosts;
  if (hosts.empty()) hosts.push_back(std::make_unique<Host>());
  hosts.front()->address = std::move(address);
}

std::size_t RoomDirectory::AddHost(std::size_t worker, WorkerAddress address) {
  auto& hosts = workers_.at(worker)->hosts;
  hosts.push_back(std::make_unique<Host>());
  hosts.back()->address = std::move(address);
  return hosts.size() - 1;
}

WorkerAddress RoomDirectory::address(std::size_t worker) const {
  const auto& hosts = workers_.at(worker)->hosts;
  if (hosts.empty()) return {};
  const Host* best = hosts.front().get();
  for (const auto& h : hosts) {
    if (h->connections.load(std::memory_order_relaxed) < best->connections.load(std::memory_order_relaxed)) best = h.get();
  }
  return best->address;
}

void RoomDirectory::HostConnectionOpened(std::size_t worker, std::size_t host) {
  workers_[worker]->hosts[host]->connections.fetch_add(1, std::memory_order_relaxed);
}

void RoomDirectory::HostConnectionClosed(std::size_t worker, std::size_t host) {
  workers_[worker]->hosts[host]->connections.fetch_sub(1, std::memory_order_relaxed);
}

// ---- connections --------------------------------------------------------------------------------

void RoomDirectory::ConnectionOpened(std::size_t worker) { workers_[worker]->connections.fetch_add(1, std::memory_order_relaxed); }

void RoomDirectory::ConnectionClosed(std::size_t worker) {
  workers_[worker]->connections.fetch_sub(1, std::memory_order_relaxed);
}

std::uint32_t RoomDirectory::connections(std::size_t worker) const {
  return workers_[worker]->connections.load(std::memory_order_relaxed);
}

bool RoomDirectory::HasFreeSlot(std::size_t worker) const {
  return connections(worker) < limits_.maxConnectionsPerWorker;
}

std::optional<std::size_t> RoomDirectory::RoomiestWorker(std::size_t except) const {
  std::optional<std::size_t> best;
  for (std::size_t w = 0; w < workers_.size(); ++w) {
    if (w == except || !HasFreeSlot(w)) continue;
    if (!best || connections(w) < connections(*best)) best = w;
  }
  return best;
}

// ---- rooms ------------------------------------------------------------------------------------

RoomDirectory::Room* RoomDirectory::FindLocked(const std::string& name, std::uint64_t id) {
  auto it = rooms_.find(name);
  return it == rooms_.end() || it->second.id != id ? nullptr : &it->second;
}

void RoomDirectory::Index(Room& room) {
  if (!room.pending && room.visible) listed_[room.id] = &room;
}

void RoomDirectory::Unindex(Room& room) { listed_.erase(room.id); }

RoomDirectory::AddResult RoomDirectory::AddRoom(const std::string& name, std::size_t worker,
                                                const std::string& appVersion, bool open, bool visible,
                                                std::uint32_t maxPlayers, bool pending, std::uint64_t& id) {
  std::lock_guard lock(mutex_);
  if (rooms_.count(name)) return AddResult::NameTaken;
  if (rooms_.size() >= limits_.maxRooms) return AddResult::TooManyRooms;
  Room& room = rooms_[name];
  room.name = name;
  room.id = ++nextId_;
  room.worker = worker;
  room.appVersion = appVersion;
  room.open = open;
  room.visible = visible;
  room.pending = pending;
  room.maxPlayers = maxPlayers;
  room.reserved = 1;
  ++workers_[worker]->seats;
  Index(room);
  id = room.id;
  return AddResult::Added;
}

bool RoomDirectory::ActivateRoom(const std::string& name, std::uint64_t id, bool open, bool visible,
                                 std::uint32_t maxPlayers) {
  std::lock_guard lock(mutex_);
  Room* room = FindLocked(name, id);
  if (!room) return false;
  room->pending = false;
  room->open = open;
  room->visible = visible;
  room->maxPlayers = maxPlayers;
  Index(*room);
  return true;
}

void RoomDirectory::RemoveRoom(const std::string& name, std::uint64_t id) {
  std::lock_guard lock(mutex_);
  Room* room = FindLocked(name, id);
  if (!room) return;
  Worker& w = *workers_[room->worker];
  w.seats -= std::min(w.seats, room->players + room->reserved);
  Unindex(*room);
  rooms_.erase(name);
}

void RoomDirectory::SetFlags(const std::string& name, std::uint64_t id, bool open, bool visible) {
  std::lock_guard lock(mutex_);
  Room* room = FindLocked(name, id);
  if (!room) return;
  room->open = open;
  room->visible = visible;
  Unindex(*room);
  Index(*room);
}

void RoomDirectory::SeatTaken(const std::string& name, std::uint64_t id) {
  std::lock_guard lock(mutex_);
  Room* room = FindLocked(name, id);
  if (!room) return;
  if (room->reserved > 0) {
    --room->reserved;
  } else {
    ++workers_[room->worker]->seats;  // a seat nobody reserved (should not happen): still counted
  }
  ++room->players;
}

void RoomDirectory::SeatFreed(const std::string& name, std::uint64_t id) {
  std::lock_guard lock(mutex_);
  Room* room = FindLocked(name, id);
  if (!room || room->players == 0) return;
  --room->players;
  Worker& w = *workers_[room->worker];
  if (w.seats > 0) --w.seats;
}

std::string RoomDirectory::NewRoomName() {
  std::lock_guard lock(mutex_);
  std::string name;
  do {
    name = "room-" + std::to_string(++nextName_);
  } while (rooms_.count(name));
  return name;
}

std::size_t RoomDirectory::PlaceRoom(std::size_t worker) const {
  std::lock_guard lock(mutex_);
  std::size_t best = worker;
  for (std::size_t w = 0; w < workers_.size(); ++w) {
    if (w != worker && HasFreeSlot(w) && workers_[w]->seats < workers_[best]->seats) best = w;
  }
  if (best != worker && workers_[worker]->seats > workers_[best]->seats + limits_.placementSlack) return best;
  return worker;
}

std::optional<RoomDirectory::Found> RoomDirectory::ReserveRandomSeat(const std::string& appVersion, std::size_t worker) {
  std::lock_guard lock(mutex_);
  for (auto& [id, room] : listed_) {
    if (!room->open || room->appVersion != appVersion) continue;
    if (room->players + room->reserved >= room->maxPlayers) continue;
    if (room->worker != worker && !HasFreeSlot(room->worker)) continue;
    ++room->reserved;
    ++workers_[room->worker]->seats;
    return Found{room->name, room->id, room->worker};
  }
  return std::nullopt;
}

std::vector<ListedRoom> RoomDirectory::List(const std::string& appVersion, std::size_t max) const {
  std::lock_guard lock(mutex_);
  std::vector<ListedRoom> out;
  for (auto& [id, room] : listed_) {
    if (out.size() >= max) break;
    if (room->appVersion != appVersion) continue;
    out.push_back(ListedRoom{room->name, room->players, room->maxPlayers, room->open});
  }
  return out;
}

std::size_t RoomDirectory::roomCount() const {
  std::lock_guard lock(mutex_);
  return rooms_.size();
}

std::uint32_t RoomDirectory::SeatsOf(const std::string& name) const {
  std::lock_guard lock(mutex_);
  auto it = rooms_.find(name);
  return it == rooms_.end() ? 0 : it->second.players + it->second.reserved;
}

// ---- redirect tokens ----------------------------------------------------------------------------

std::string RoomDirectory::RandomToken() {
  // 128 bits from the kernel's generator: a token cannot be guessed from the ones a client saw.
  unsigned char bytes[16];
  std::size_t got = 0;
  while (got < sizeof bytes) {
    ssize_t n = getrandom(bytes + got, sizeof bytes - got, 0);
    if (n > 0) got += static_cast<std::size_t>(n);
  }
  static constexpr char kHex[] = "0123456789abcdef";
  std::string text;
  text.reserve(2 * sizeof bytes);
  for (unsigned char b : bytes) {
    text += kHex[b >> 4];
    text += kHex[b & 15];
  }
  return text;
}

std::optional<std::string> RoomDirectory::Issue(Reservation reservation, std::size_t issuerWorker, ConnectionId issuer) {
  std::string token = RandomToken();
  std::lock_guard lock(mutex_);
  std::uint64_t key = IssuerKey(issuerWorker, issuer);
  if (auto old = tokenOfIssuer_.find(key); old != tokenOfIssuer_.end()) {
    if (auto t = tokens_.find(old->second); t != tokens_.end()) {
      ReleaseLocked(t->second.reservation);
      tokens_.erase(t);
    }
    tokenOfIssuer_.erase(old);
  }
  if (tokens_.size() >= limits_.maxReservations) {
    ReleaseLocked(reservation);
    return std::nullopt;
  }
  nextExpiry_ = tokens_.empty() ? reservation.expires : std::min(nextExpiry_, reservation.expires);
  tokens_.emplace(token, Outstanding{std::move(reservation), key});
  tokenOfIssuer_[key] = token;
  return token;
}

RoomDirectory::RedeemResult RoomDirectory::Redeem(std::string_view token, std::size_t worker, std::string_view userId,
                                                  double now, Reservation& out) {
  std::lock_guard lock(mutex_);
  auto it = tokens_.find(std::string(token));
  if (it == tokens_.end()) return RedeemResult::Unknown;
  const Reservation& r = it->second.reservation;
  if (now > r.expires) {
    ReleaseLocked(r);
    tokenOfIssuer_.erase(it->second.issuerKey);
    tokens_.erase(it);
    return RedeemResult::Expired;
  }
  // A token shown at the wrong worker or by another user stays good for its own client.
  if (r.worker != worker) return RedeemResult::OtherWorker;
  if (r.userId != userId) return RedeemResult::OtherUser;
  out = r;
  tokenOfIssuer_.erase(it->second.issuerKey);
  tokens_.erase(it);
  return RedeemResult::Ok;
}

void RoomDirectory::Release(const Reservation& reservation) {
  std::lock_guard lock(mutex_);
  ReleaseLocked(reservation);
}

void RoomDirectory::ReleaseLocked(const Reservation& r) {
  auto it = rooms_.find(r.room);
  if (it == rooms_.end() || it->second.id != r.roomId) return;
  Room& room = it->second;
  if (r.kind == Reservation::Kind::Name) {
    // A pending room whose creator never came; a live one is its creator's now.
    if (!room.pending) return;
    Worker& w = *workers_[room.worker];
    w.seats -= std::min(w.seats, room.players + room.reserved);
    Unindex(room);
    rooms_.erase(it);
    return;
  }
  if (room.reserved == 0) return;
  --room.reserved;
  Worker& w = *workers_[room.worker];
  if (w.seats > 0) --w.seats;
}

void RoomDirectory::Sweep(double now) {
  std::lock_guard lock(mutex_);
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

std::size_t RoomDirectory::outstandingTokens() const {
  std::lock_guard lock(mutex_);
  return tokens_.size();
}

}  // namespace scramble::net
