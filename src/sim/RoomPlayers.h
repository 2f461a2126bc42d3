#pragma once
/// The players of the current world's room in one walk over what its room client holds: the
/// join number, nickname and properties that `Room::PlayerList`, `Room::Nickname` and
/// `Room::GetPlayerProperty` answer, without a lookup per player and question. For the match
/// report, which reads every player of every peer every frame: most frames nothing in the room
/// changed, and `ForEachChangedRoomPlayer` passes such a room over.

#include "net/client/RoomClient.h"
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

/// As `ForEachRoomPlayer`, but only if the room changed since the walk that left `walked` (the
/// room's revision, kept by the caller from one frame to the next; 0 before the first walk).
/// A walker whose findings depend on nothing but the room and what it found before finds
/// nothing new in a room that did not change. Whether it walked.
template <class F>
bool ForEachChangedRoomPlayer(std::uint64_t& walked, F&& f) {
  const net::ClientRoom* room = World::Current().Service<net::RoomClient>().room();
  if (!room || room->revision() == walked) return false;
  walked = room->revision();
  for (const auto& [join, player] : room->players) {
    f(static_cast<int>(join), static_cast<const std::string&>(player.nickname),
      static_cast<const Table&>(player.properties));
  }
  return true;
}

}  // namespace scramble::sim
