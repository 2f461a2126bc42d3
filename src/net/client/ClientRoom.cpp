/*
 * Maintains the local room copy as players come and go, and converts property changes between
 * change sets and the wire's form. Reset rebuilds it from a snapshot through Clear and Add.
 */
#include "net/client/ClientRoom.h"

namespace scramble::net {

void ClientRoom::Reset(const JoinedRoom& j) {
  Clear();
  name = j.name;
  open = j.open;
  visible = j.visible;
  maxPlayers = static_cast<int>(j.maxPlayers);
  properties = j.properties;
  master = j.master;
  local = j.localActor;
  // The low 16 bits become a fraction: 0x8000 gives 0.5, and 0xFFFF stays just below 1.
  streamPhase = static_cast<double>(j.streamPhase & 0xFFFF) / 65536.0;
  for (const PlayerInfo& p : j.players) Add(p);
}

void ClientRoom::Clear() {
  // The assignment below would set the revision back to its initial value, and a reader could then
  // mistake a new room for one already seen.
  const std::uint64_t revision = revision_;
  *this = ClientRoom{};
  revision_ = revision + 1;
}

void ClientRoom::Add(const PlayerInfo& info) {
  Touch();
  // A returning actor loses its departed record, so it is in one map at a time.
  departed.erase(info.actor);
  players[info.actor] = ClientPlayer{info.actor, info.nickname, info.inactive, info.properties};
}

bool ClientRoom::Remove(std::int32_t actor) {
  auto it = players.find(actor);
  if (it == players.end()) return false;
  Touch();
  departed[actor] = std::move(it->second);
  players.erase(it);
  return true;
}

const ClientPlayer* ClientRoom::Find(std::int32_t actor) const {
  if (auto it = players.find(actor); it != players.end()) return &it->second;
  if (auto it = departed.find(actor); it != departed.end()) return &it->second;
  return nullptr;
}

ClientPlayer* ClientRoom::FindPresent(std::int32_t actor) {
  auto it = players.find(actor);
  return it == players.end() ? nullptr : &it->second;
}

PropertyChanges SplitChanges(const Table& changeSet) {
  PropertyChanges out;
  for (const auto& [key, value] : changeSet) {
    if (value.IsNull()) {
      out.removed.push_back(key);
    } else {
      out.set.Set(key, value);
    }
  }
  return out;
}

Table JoinChanges(const PropertyChanges& changes) {
  Table t = changes.set;
  for (const auto& key : changes.removed) t.Put(key, Value());
  return t;
}

// Erasing comes last, so a key both set and removed ends up removed.
void Apply(Table& table, const PropertyChanges& changes) {
  table.Merge(changes.set);
  for (const auto& key : changes.removed) table.Erase(key);
}

}  // namespace scramble::net
