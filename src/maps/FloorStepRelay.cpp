/*
 * Turns a floor piece into a kind and an index, sends them through the avatar's view and looks the
 * piece up again on the receiving side. Send and SendBreak are the ways in, RPCFloorStep filters
 * what arrives, and Apply finds the matching floor in the scene, doing nothing if there is none.
 * This works only while the tables list the same pieces in the same order on every peer.
 */
#include "maps/FloorStepRelay.h"

#include "maps/DashDoorsMap.h"
#include "maps/HexTable.h"
#include "maps/HexTileTable.h"
#include "maps/TileTable.h"
#include "match/GameModeHandler.h"
#include "platform/app.h"

#include <algorithm>
#include <string>

namespace scramble {

namespace {

// The position in the list is the piece's name on the network, so removing an entry would rename
// those after it. An unlisted piece gives -1.
template <class Table, class Piece>
int IndexIn(const Table* table, const Piece* piece) {
  if (!table || !piece) return -1;
  const auto& childs = table->childs;
  for (std::size_t i = 0; i < childs.size(); ++i) {
    if (childs[i].get() == piece) return static_cast<int>(i);
  }
  return -1;
}

template <class Table>
void BreakPiece(int index) {
  Table* table = FindObjectOfType<Table>();
  if (!table || index < 0 || index >= static_cast<int>(table->childs.size())) return;
  if (auto* piece = table->childs[static_cast<std::size_t>(index)].get()) piece->Break();
}

}  // namespace

const MethodTable* FloorStepRelay::Methods() const {
  static const MethodTable table = MethodTable::Of<FloorStepRelay>().Rpc("RPCFloorStep", &FloorStepRelay::RPCFloorStep);
  return &table;
}

void FloorStepRelay::Send(Object& avatar, Kind kind, int index, int detail) {
  // Once the round is over here the floor stays as it is: what was relayed before the end
  // still arrives everywhere, nothing after it does.
  if (GameModeHandler::roundEnded.get()) return;
  NetView* view = avatar.GetComponent<NetView>();
  // The relay component is required as well as the view, because it registers the method called
  // below.
  if (!avatar.GetComponent<FloorStepRelay>() || !view) {
    Apply(kind, index, detail);
    return;
  }
  view->RPC("RPCFloorStep", RpcTarget::All,
            {Value(static_cast<std::uint8_t>(kind)), Value(index), Value(detail)});
}

void FloorStepRelay::SendBreak(Object& avatar, FloorPiece& piece) {
  if (auto* tile = dynamic_cast<TileObject*>(&piece)) {
    const int index = IndexIn(FindObjectOfType<TileTable>(), tile);
    if (index >= 0) return Send(avatar, Kind::Tile, index, 0);
  } else if (auto* plate = dynamic_cast<HexTileObject*>(&piece)) {
    const int index = IndexIn(FindObjectOfType<HexTileTable>(), plate);
    if (index >= 0) return Send(avatar, Kind::PresetPlate, index, 0);
  }
  piece.Break();  // a piece outside any table: this peer's own
}

void FloorStepRelay::RPCFloorStep(std::uint8_t kind, int index, int detail, const CallInfo& info) {
  // A call the owner runs on itself carries no sender.
  const NetView* view = GetComponent<NetView>();
  // A call with a sender is also refused when the avatar has no view to name an owner.
  if (info.sender && (!view || info.sender != view->owner())) {
    if (!loggedForeign_) {
      loggedForeign_ = true;
      Debug::LogError("RPCFloorStep on avatar \"" + object().name() + "\" from player " +
                      std::to_string(info.sender.actorNumber) + ", who does not own it: ignored");
    }
    return;
  }
  // Checked before the cast in Apply's argument. Door must stay the highest kind, or a kind added
  // above it would be refused here.
  if (kind > static_cast<std::uint8_t>(Kind::Door)) {
    Debug::LogError("RPCFloorStep of unknown kind " + std::to_string(kind) + ": ignored");
    return;
  }
  Apply(static_cast<Kind>(kind), index, detail);
}

// The meaning of detail depends on the kind: a hex plate's cycle, or a door's index within row
// index. Tiles and preset plates ignore it.
void FloorStepRelay::Apply(Kind kind, int index, int detail) {
  switch (kind) {
    case Kind::HexPlate:
      if (auto* floor = FindObjectOfType<HexTable>()) floor->ApplyStep(index, detail);
      return;
    case Kind::Tile: return BreakPiece<TileTable>(index);
    case Kind::PresetPlate: return BreakPiece<HexTileTable>(index);
    case Kind::Door:
      if (auto* doors = FindObjectOfType<DashDoorsMap>()) doors->BreakDoor(index, detail);
      return;
  }
}

}  // namespace scramble
