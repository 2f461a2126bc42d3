#pragma once
/// The players of the current world's room in one walk over what its room client holds: the
/// join number, nickname and properties that `Room::PlayerList`, `Room::Nickname` and
/// `Room::GetPlayerProperty` answer, without a lookup per player and question. For the match
/// report, which reads every player of every peer every frame.

#include "net/RoomClient.h"
#include "platform/engine.h"

#include <cstdint>
#include <string>

namespace scramble::sim {

/// Calls `f(join, nickname, properties)` for each player in the room, ascending by join number,
/// as `Room::PlayerList` lists them; nothing outside a room.
template <class F>
void ForEachRoomPlayer(F&& f) {
  const net::ClientRoom* room = World::Current().Service<net::RoomClient>().room();
  if (!room) return;
  for (const auto& [join, player] : room->players) {
    f(static_cast<int>(join), static_cast<const std::string&>(player.nickname),
      static_cast<const Table&>(player.properties));
  }
}

}  // namespace scramble::sim
