#pragma once
/// `FloorStepRelay`: on every avatar copy; carries what the avatar's owner saw it break on the
/// floor to every peer, so that every peer, spectators included, shows the same floor.
///
/// A floor piece gives way when the peer that owns the avatar sees the avatar there: its own
/// ground probe (hex plates, breaking tiles) or its own collision (a passable door jumped
/// into). That peer calls `Send`, which runs the step at once on that peer and relays it to the
/// others in the server's relay order ("RPCFloorStep", target All): the others apply it as it
/// arrives, a few frames later, and count each piece's timings from then. Remote copies' own
/// contacts break nothing: a copy is a smoothed echo of its owner and would cross pieces its
/// owner never touched (or miss ones it did).
///
/// What is stepped on is named by kind and index: a plate of the hex floor by its index, a tile
/// of the tile floor or a plate of the preset hex floor by its index in the table, a door by
/// its row and its index in the row. A hex plate also carries how many times the owner had seen
/// it stepped on before (its cycle), so a reusable floor settles on the latest cycle on every
/// peer. Calls from anyone but the avatar's owner, and names outside the map, are logged and
/// ignored. Once a peer has seen the round end it sends no more steps: the floor of a finished
/// round stays as every peer has it.

#include "platform/engine.h"
#include "platform/room.h"

#include <cstdint>

namespace scramble {

class FloorPiece;

class FloorStepRelay : public Component {
 public:
  enum class Kind : std::uint8_t { HexPlate = 0, Tile = 1, PresetPlate = 2, Door = 3 };

  /// From the owner's peer: runs the step here at once and relays it to every other peer. On
  /// an avatar without a relay (or without a view) it runs here only.
  static void Send(Object& avatar, Kind kind, int index, int detail);
  /// A breaking tile or preset plate, named by its table.
  static void SendBreak(Object& avatar, FloorPiece& piece);

  void RPCFloorStep(std::uint8_t kind, int index, int detail, const CallInfo& info);
  const MethodTable* Methods() const override;

 private:
  static void Apply(Kind kind, int index, int detail);
  bool loggedForeign_ = false;
};

}  // namespace scramble
