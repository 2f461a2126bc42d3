#pragma once
/// The pieces of the maps with rules of their own, as an editor's prefabs would be: fields of
/// hex plates, preset tiles, rows of dash doors and fruit kinds. Positions are local to the map
/// root, y up, players run along +Z.

#include "maps/DashDoorsMap.h"
#include "match/GameModeHandler.h"
#include "maps/HexTable.h"
#include "maps/HexTileTable.h"
#include "maps/SpawnFruits.h"
#include "maps/TileTable.h"
#include "platform/engine.h"

#include <string>
#include <vector>

namespace scramble::content {

/// Centres of a hexagonal field of plates: `rings` rings around the middle (ring 0 is the
/// middle plate), neighbours `spacing` apart, in the x-z plane around `middle`. Ring by ring,
/// so a field of more rings starts with the plates of the smaller one.
std::vector<Vector3> HexField(const Vector3& middle, int firstRing, int lastRing, float spacing);

/// 30 spawn points spread over `tops` (plate centres), 1 above them, under a child
/// "SpawnPoints"; they become the round's spawn list. Every plate gets at most one player.
void SpawnOnPlates(Object& root, GameModeHandler& rules, const std::vector<Vector3>& tops);

/// A hex plate of the live floor: tagged "Hex", named by its index in the table, its top at
/// the centre's height, with the table's default look.
Collider& HexPlate(HexTable& table, Object& parent, const Vector3& top, float spacing);

/// A plate of the preset-driven hex floor (tagged "Tile"), added to `table.childs`.
HexTileObject& PresetHexPlate(HexTileTable& table, Object& parent, const Vector3& top, float spacing);

/// A tile of the tile floor (tagged "Tile"), `size` wide and deep, added to `table.childs`.
TileObject& FloorTile(TileTable& table, Object& parent, const Vector3& top, float size);

/// A row of `doors` dash doors across the course at `z`, `width` wide in all, `height` tall,
/// each door a 2 x 2 grid of kinematic pieces; walls close the sides. Added to the map's rows.
scramble::DashDoors& DoorRow(DashDoorsMap& map, Object& parent, const std::string& name, float z,
                             int doors, float width, float height);

/// The fruit kinds of the fruit rain: light, middling and heavy fruit (heavier ones fly less
/// far from the same launch push).
std::vector<Template> FruitKinds();

/// The break effect of tiles and plates, and the launch effect of fruits: a short burst that
/// removes itself.
Template Burst(std::string name, const Color& color);

}  // namespace scramble::content
