#pragma once
/// What the round view needs of the maps whose random choices the master client makes once for
/// the whole room. A map component implements the interface next to `Component`; the round view
/// finds it by type in the current scene.
///
///   DashDoorsDraw    the dash-doors map: its passable doors, drawn on every peer; only the
///                    master client's draw is sent ("OnDashDoorsRandom") and applied everywhere.
///   TilePresets      the tile map: how many floor presets it has and how to apply one
///                    ("OnTilesRandom").
///   FruitLauncher    the fruit-rain map: creates the fruits of one launch ("SpawnFruit").

#include "platform/value.h"

#include <cstdint>

namespace scramble {

class DashDoorsDraw {
 public:
  virtual ~DashDoorsDraw() = default;
  /// This peer's draw: two door indices per row. Empty until the map has drawn.
  virtual const IntArray& DashDoorsRandomNums() const = 0;
  /// Marks the passable doors from the master client's draw.
  virtual void OnRandomNums(const IntArray& numbers) = 0;
};

class TilePresets {
 public:
  virtual ~TilePresets() = default;
  /// Number of floor presets (at most 256: the preset travels as a byte).
  virtual int TilePresetCount() const = 0;
  /// Applies preset `preset` (over a few frames).
  virtual void ApplyTilePreset(std::uint8_t preset) = 0;
};

class FruitLauncher {
 public:
  virtual ~FruitLauncher() = default;
  /// Launches fruit kind `fruit[i]` from launch point `spawnPoint[i]` for every i.
  virtual void SpawnFruit(const ByteArray& fruit, const ByteArray& spawnPoint) = 0;
};

}  // namespace scramble
