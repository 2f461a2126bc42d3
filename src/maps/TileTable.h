#pragma once
/// `TileTable`: the tile floor of a map: its tiles and the presets of which tiles hold.
///
/// The master client picks a preset for the round and the round view relays it to every peer
/// ("OnTilesRandom"), which applies it here, five tiles per frame after the first, so all peers
/// build the same floor. Everything else (lighting, breaking) each peer decides from its own
/// view of the avatars.

#include "maps/TileObject.h"
#include "maps/TilesTable.h"
#include "match/RoundMapHooks.h"
#include "platform/engine.h"

#include <cstdint>
#include <vector>

namespace scramble {

class TileTable : public Component, public TilePresets {
 public:
  /// Tiles set per frame after the first.
  static constexpr int kTilesPerFrame = 5;

  std::vector<Ref<TileObject>> childs;  ///< all tiles, in a fixed order
  std::vector<TilesTable> tileTables;   ///< the presets (at most 256)

  /// Applies preset `preset` over the next frames; an unknown preset applies nothing.
  void OnTilesPreset(std::uint8_t preset);

  int TilePresetCount() const override { return static_cast<int>(tileTables.size()); }
  void ApplyTilePreset(std::uint8_t preset) override { OnTilesPreset(preset); }
};

}  // namespace scramble
