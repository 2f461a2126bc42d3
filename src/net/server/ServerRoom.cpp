#include "net/server/ServerRoom.h"

#include <algorithm>

namespace scramble::net {

ServerRoom::ServerRoom(std::string name, std::string appVersion, std::uint64_t age,
                       const CreateRoom& options, std::uint32_t maxPlayersLimit)
    : open(options.open),
      visible(options.visible),
      maxPlayers(options.maxPlayers == 0 ? maxPlayersLimit : options.maxPlayers),
      properties(options.properties),
      name_(std::move(name)),
      appVersion_(std::move(appVersion)),
      age_(age) {
  // Successive rooms take the golden-ratio sequence of phases: however many rooms there are,
  // their phases stay evenly spread over the tick.
  streamPhase = static_cast<std::uint32_t>((age * 40503u) & 0xFFFF);
}

RoomPlayer& ServerRoom::AddPlayer(ConnectionId connection, std::string nickname, std::string userId) {
  RoomPlayer p;
  p.actor = nextActor_++;
  p.connection = connection;
  p.nickname = std::move(nickname);
  p.userId = std::move(userId);
  players_.push_back(std::move(p));
  if (master == 0) master = players_.back().actor;
  return players_.back();
}

bool ServerRoom::RemovePlayer(std::int32_t actor) {
  auto it = std::find_if(players_.begin(), players_.end(), [&](const RoomPlayer& p) { return p.actor == actor; });
  if (it == players_.end()) return false;
  players_.erase(it);

  std::set<ViewId> owned;
  for (auto v = views.begin(); v != views.end();) {
    if (v->second == actor) {
      owned.insert(v->first);
      v = views.erase(v);
    } else {
      ++v;
    }
  }
  // Buffered RPCs on the leaver's views have no receiver left anywhere: they go too.
  DropCacheIf([&](const CachedEvent& e) { return e.actor == actor || owned.count(e.view) > 0; });
  DropFromStream(actor);
  for (ViewId v : owned) stream.entries.erase(v);

  if (master != actor) return false;
  master = 0;
  ReassignMaster();
  return true;
}

RoomPlayer* ServerRoom::FindPlayer(std::int32_t actor) {
  auto it = std::lower_bound(players_.begin(), players_.end(), actor,
                             [](const RoomPlayer& p, std::int32_t a) { return p.actor < a; });
  return it != players_.end() && it->actor == actor ? &*it : nullptr;
}

bool ServerRoom::full() const {
  return players_.size() >= maxPlayers || nextActor_ > kMaxActorNumber;
}

bool ServerRoom::ReassignMaster() {
  for (const RoomPlayer& p : players_) {
    if (p.actor == master && !p.inactive) return false;
  }
  for (const RoomPlayer& p : players_) {
    if (!p.inactive) {
      master = p.actor;
      return true;
    }
  }
  // Nobody is active: the role stays where it is (or with the oldest player) until someone is.
  if (master == 0 && !players_.empty()) {
    master = players_.front().actor;
    return true;
  }
  return false;
}

std::vector<ConnectionId> ServerRoom::Connections(std::int32_t except, bool activeOnly) const {
  std::vector<ConnectionId> out;
  out.reserve(players_.size());
  for (const RoomPlayer& p : players_) {
    if (p.actor == except || (activeOnly && p.inactive)) continue;
    out.push_back(p.connection);
  }
  return out;
}

std::int32_t ServerRoom::OwnerOf(ViewId view) const {
  if (IsSceneView(view)) return master;
  auto it = views.find(view);
  return it == views.end() ? 0 : it->second;
}

ServerRoom::CacheUse ServerRoom::CacheUseOf(std::int32_t actor) const {
  auto it = cacheUse_.find(actor);
  return it == cacheUse_.end() ? CacheUse{} : it->second;
}

bool ServerRoom::CanCache(std::int32_t actor, std::size_t bytes, std::uint32_t maxEvents,
                          std::uint32_t maxBytes) const {
  // Every seat of the room, taken or not, keeps its share; what one player may take is the
  // cache less the unused shares of everyone else.
  const std::size_t seats = std::max<std::size_t>({maxPlayers, players_.size(), 1});
  const std::size_t eventShare = maxEvents / seats;
  const std::size_t byteShare = maxBytes / seats;
  std::size_t reservedEvents = 0, reservedBytes = 0;
  for (const RoomPlayer& p : players_) {
    if (p.actor == actor) continue;
    CacheUse use = CacheUseOf(p.actor);
    reservedEvents += eventShare - std::min(eventShare, use.events);
    reservedBytes += byteShare - std::min(byteShare, use.bytes);
  }
  const std::size_t emptySeats = seats - std::min(seats, players_.size());
  reservedEvents += emptySeats * eventShare;
  reservedBytes += emptySeats * byteShare;
  return cache_.size() + 1 + reservedEvents <= maxEvents && cachedBytes_ + bytes + reservedBytes <= maxBytes;
}

void ServerRoom::Cache(CachedEvent event) {
  cachedBytes_ += event.message.size();
  CacheUse& use = cacheUse_[event.actor];
  use.events += 1;
  use.bytes += event.message.size();
  cache_.push_back(std::move(event));
}

template <class Pred>
void ServerRoom::DropCacheIf(Pred pred) {
  std::erase_if(cache_, [&](const CachedEvent& e) {
    if (!pred(e)) return false;
    cachedBytes_ -= e.message.size();
    auto use = cacheUse_.find(e.actor);
    if (use != cacheUse_.end()) {
      use->second.events -= 1;
      use->second.bytes -= e.message.size();
      if (use->second.events == 0) cacheUse_.erase(use);
    }
    return true;
  });
}

void ServerRoom::DropView(ViewId view) {
  DropCacheIf([&](const CachedEvent& e) { return e.view == view; });
}

void ServerRoom::DropAllNetworked() {
  views.clear();
  DropCacheIf([](const CachedEvent& e) { return !IsSceneView(e.view); });
  std::erase_if(stream.entries, [](const auto& e) { return !IsSceneView(e.first); });
}

void ServerRoom::DropFromStream(std::int32_t actor) {
  stream.expected.erase(actor);
  stream.contributed.erase(actor);
  std::erase_if(stream.entries, [&](const auto& e) { return e.second.sender == actor; });
}

JoinedRoom ServerRoom::Snapshot(std::int32_t localActor, double serverTime) const {
  JoinedRoom j;
  j.name = name_;
  j.open = open;
  j.visible = visible;
  j.maxPlayers = maxPlayers;
  j.properties = properties;
  j.localActor = localActor;
  j.master = master;
  j.serverTime = serverTime;
  j.streamPhase = streamPhase;
  j.players.reserve(players_.size());
  for (const RoomPlayer& p : players_) {
    j.players.push_back(PlayerInfo{p.actor, p.nickname, p.inactive, p.properties});
  }
  return j;
}

}  // namespace scramble::net
