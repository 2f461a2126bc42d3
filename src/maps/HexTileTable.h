#pragma once
/// `HexTileTable`: the preset-driven hex floor, the hex twin of the tile floor.
///
/// A table of flags (one of `tileTables`) decides which plates hold and which shatter when
/// stepped on. It takes the round's preset through the same relay as the tile floor: the master
/// client draws a preset number when the map exists and the round view sends it to every peer
/// ("OnTilesRandom"), which applies it here, ten plates per frame after the first.

#include "maps/HexTileObject.h"
#include "maps/TilesTable.h"
#include "match/RoundMapHooks.h"
#include "platform/engine.h"

#include <cstdint>
#include <vector>

namespace scramble {

class HexTileTable : public Component, public TilePresets {
 public:
  /// Plates set per frame after the first.
  static constexpr int kPlatesPerFrame = 10;

  std::vector<Ref<HexTileObject>> childs;  ///< the plates, in a fixed order
  std::vector<TilesTables> tileTables;     ///< the presets (at most 256)

  /// Applies preset `preset` over the next frames; an unknown preset applies nothing.
  void OnTilesPreset(std::uint8_t preset);

  int TilePresetCount() const override { return static_cast<int>(tileTables.size()); }
  void ApplyTilePreset(std::uint8_t preset) override { OnTilesPreset(preset); }
};

}  // namespace scramble
