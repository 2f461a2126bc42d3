/*
 * Builds the floors, door rows, fruit and effects of the maps with rules of their own. `HexField`
 * works out plate centres, which callers can pass one by one to a plate builder and as a whole to
 * `SpawnOnPlates`. The plate, tile and door builders create the object with its look and collider
 * and then add it to the table or map they were given, so the order of calls sets the order of the
 * pieces there. Fruit kinds and bursts are templates instead, whose contents are filled in by a
 * callback.
 */
#include "content/RoundMapKit.h"

#include "content/MapKit.h"
#include "content/RemoveAfter.h"
#include "maps/DashDoor.h"
#include "maps/FruitForce.h"
#include "platform/audio.h"
#include "platform/physics.h"
#include "platform/rendering.h"

#include <algorithm>
#include <cmath>

namespace scramble::content {

namespace {
constexpr float kPlateThickness = 0.4f;
constexpr float kTileThickness = 0.4f;
const Color kPresetDef{0.95f, 0.95f, 0.85f, 1};
const Color kPresetLit{0.45f, 0.95f, 0.55f, 1};

// A plate whose flat sides are `spacing` apart: its corners reach spacing / sqrt(3), so the
// round colliders of neighbours overlap and leave no holes between three plates.
void PlateShape(Object& plate, const Vector3& top, float spacing) {
  // With a spacing of 2 the corner is at 1.155, which is also how far the point between three
  // neighbouring plates lies from each centre. The flat sides are only 1 away, so two neighbouring
  // round colliders overlap by about 0.31.
  const float corner = spacing / std::sqrt(3.0f);
  // `top` is the walking surface, so the centre goes half a thickness (0.2) below it.
  plate.SetLocalPosition(top - Vector3(0, kPlateThickness * 0.5f, 0));
  plate.SetLocalScale({2 * corner, kPlateThickness, 2 * corner});
  // The radius is in local units: 0.5 times the scale of 2 * corner gives a round collider that
  // reaches the corners.
  plate.AddComponent<CylinderCollider>().SetRadius(0.5f);
}

AudioSource& StepSound(Object& piece) {
  auto& sound = piece.AddComponent<AudioSource>();
  sound.SetClip(AudioClip{"TileStep", 0.25f});
  return sound;
}
}  // namespace

// Ring 0 gives one plate and ring n gives 6n, so rings 0 to 2 make 1 + 6 + 12 = 19. The result is
// empty if `firstRing` is above `lastRing`.
std::vector<Vector3> HexField(const Vector3& middle, int firstRing, int lastRing, float spacing) {
  // Axial coordinates: a plate (q, r) sits at q * a + r * b with a = (1, 0) and b = (1/2, √3/2).
  static constexpr int kDirections[6][2] = {{1, 0}, {1, -1}, {0, -1}, {-1, 0}, {-1, 1}, {0, 1}};
  const float h = std::sqrt(3.0f) * 0.5f;
  // With a spacing of 2, (0, 1) lands at x 1, z 1.732 from the middle, which is again 2 away.
  auto at = [&](int q, int r) { return middle + Vector3((q + r * 0.5f) * spacing, 0, r * h * spacing); };
  std::vector<Vector3> out;
  for (int ring = firstRing; ring <= lastRing; ++ring) {
    if (ring == 0) {
      out.push_back(middle);
      continue;
    }
    // Each side adds its plate before stepping, and the six directions sum to zero, so the walk
    // ends where it began and no corner is added twice. Ring 1 runs (-1, 1), (0, 1), (1, 0), (1,
    // -1), (0, -1), (-1, 0).
    int q = -ring, r = ring;  // start at direction 4 times ring, walk the six sides
    for (const auto& d : kDirections) {
      for (int step = 0; step < ring; ++step) {
        out.push_back(at(q, r));
        q += d[0];
        r += d[1];
      }
    }
  }
  return out;
}

void SpawnOnPlates(Object& root, GameModeHandler& rules, const std::vector<Vector3>& tops) {
  constexpr std::size_t kSpawns = 30;
  Object& group = Object::Create("SpawnPoints", &root);
  // Takes every step-th plate: 100 tops give a step of 3 and indices 0 to 87. The 30 plates are
  // distinct only if `tops` has at least 30 entries; with fewer, the modulo below starts over.
  // `tops` must not be empty.
  const std::size_t step = std::max<std::size_t>(1, tops.size() / kSpawns);
  for (std::size_t i = 0; i < kSpawns; ++i) {
    Object& point = Object::Create("Spawn" + std::to_string(i), &group);
    point.SetLocalPosition(tops[(i * step) % tops.size()] + Vector3(0, 1, 0));
    rules.spawnPoints.emplace_back(&point);
  }
}

Collider& HexPlate(HexTable& table, Object& parent, const Vector3& top, float spacing) {
  // The size is read before the plate is appended, so the name equals the index it is about to
  // get.
  Object& plate = Object::Create(std::to_string(table.hexs.size()), &parent);
  plate.SetTag("Hex");
  PlateShape(plate, top, spacing);
  plate.AddComponent<MeshRenderer>(MeshShape::HexagonalPrism, table.defaultMat);
  // `PlateShape` has just added this collider, so the lookup finds it.
  auto* collider = plate.GetComponent<CylinderCollider>();
  table.hexs.emplace_back(collider);
  return *collider;
}

HexTileObject& PresetHexPlate(HexTileTable& table, Object& parent, const Vector3& top, float spacing) {
  Object& plate = Object::Create("Plate" + std::to_string(table.childs.size()), &parent);
  plate.SetTag("Tile");
  PlateShape(plate, top, spacing);
  Material look;
  look.name = "PresetPlate";
  look.color = kPresetDef;
  plate.AddComponent<MeshRenderer>(MeshShape::HexagonalPrism, look);
  auto& piece = plate.AddComponent<HexTileObject>();
  // The same colour as the renderer's material above, so the stored default matches how the plate
  // first looks.
  piece.defColor = kPresetDef;
  piece.walkColor = kPresetLit;
  piece.asourceWalkable = &StepSound(plate);
  piece.particleTemplate = Burst("PlateBreak", kPresetDef);
  table.childs.emplace_back(&piece);
  return piece;
}

TileObject& FloorTile(TileTable& table, Object& parent, const Vector3& top, float size) {
  Object& tile = Object::Create("Tile" + std::to_string(table.childs.size()), &parent);
  tile.SetTag("Tile");
  tile.SetLocalPosition(top - Vector3(0, kTileThickness * 0.5f, 0));
  tile.SetLocalScale({size, kTileThickness, size});
  Material look;
  look.name = "Tile";
  look.color = kPresetDef;
  tile.AddComponent<MeshRenderer>(MeshShape::Box, look);
  tile.AddComponent<BoxCollider>();
  auto& piece = tile.AddComponent<TileObject>();
  piece.defColor = kPresetDef;
  piece.walkColor = kPresetLit;
  piece.asourceWalkable = &StepSound(tile);
  piece.particleTemplate = Burst("TileBreak", kPresetDef);
  table.childs.emplace_back(&piece);
  return piece;
}

scramble::DashDoors& DoorRow(DashDoorsMap& map, Object& parent, const std::string& name, float z,
                             int doors, float width, float height) {
  Object& rowObject = Object::Create(name, &parent);
  rowObject.SetLocalPosition({0, 0, z});
  auto& row = rowObject.AddComponent<scramble::DashDoors>();
  map.DashDoors.emplace_back(&row);
  // A width of 12 with 4 doors gives doors 3 wide, centred at x -4.5, -1.5, 1.5 and 4.5.
  const float doorWidth = width / doors;
  constexpr float kDepth = 0.5f;
  constexpr float kSeam = 0.04f;  // pieces of one door barely apart, so they do not jam
  Material look;
  look.name = "Door";
  look.color = Color{0.95f, 0.55f, 0.25f, 1};
  for (int d = 0; d < doors; ++d) {
    Object& door = Object::Create("Door" + std::to_string(d), &rowObject);
    door.SetLocalPosition({-width * 0.5f + doorWidth * (d + 0.5f), 0, 0});
    for (int p = 0; p < 4; ++p) {
      // `p % 2` picks the left or right column and the whole-number `p / 2` the lower or upper
      // row. A door 3 wide and 4 high has its pieces at x -0.75 and 0.75, y 1 and 3.
      const float px = (p % 2 - 0.5f) * doorWidth * 0.5f;
      const float py = (p / 2 + 0.5f) * height * 0.5f;
      Object& piece = Object::Create("Piece" + std::to_string(p), &door);
      piece.SetLocalPosition({px, py, 0});
      piece.SetLocalScale({doorWidth * 0.5f - kSeam, height * 0.5f - kSeam, kDepth});
      piece.AddComponent<MeshRenderer>(MeshShape::Box, look);
      piece.AddComponent<BoxCollider>();
      auto& body = piece.AddComponent<Rigidbody>();
      body.SetMass(0.25f);  // light: a broken door's pieces fly clear of the way through
      // A kinematic body ignores gravity and pushes, so the piece stays put until something
      // switches this off.
      body.SetKinematic(true);
      piece.AddComponent<DashDoor>();
    }
    row.doors.emplace_back(&door);
  }
  // Walls on both sides and a lintel above, so the doors are the only way on.
  SolidBox(rowObject, "WallLeft", {-width * 0.5f - 0.5f, height, 0}, {1, height * 2, kDepth}, colors::kWall);
  // For a width of 12 and a height of 4, the inner wall faces are at x -6 and 6, flush with the
  // outer doors, and the walls run from y 0 to 8.
  SolidBox(rowObject, "WallRight", {width * 0.5f + 0.5f, height, 0}, {1, height * 2, kDepth}, colors::kWall);
  SolidBox(rowObject, "Lintel", {0, height + 0.5f, 0}, {width, 1, kDepth}, colors::kWall);
  return row;
}

std::vector<Template> FruitKinds() {
  struct Kind {
    const char* name;
    float radius;
    float mass;
    Color color;
  };
  static constexpr Kind kKinds[] = {
      {"Apple", 0.45f, 0.8f, Color{0.9f, 0.15f, 0.15f, 1}},
      {"Orange", 0.55f, 1.0f, Color{1.0f, 0.6f, 0.1f, 1}},
      {"Melon", 0.85f, 1.4f, Color{0.3f, 0.75f, 0.25f, 1}},
  };
  std::vector<Template> out;
  for (const Kind& k : kKinds) {
    // `k` is captured by value, so each template carries its own kind.
    out.emplace_back(k.name, [k](Object& fruit) {
      // The scale is the diameter, so the local collider radius of 0.5 comes out as `k.radius`: a
      // melon is scaled by 1.7 and collides at 0.85.
      fruit.SetLocalScale(Vector3(2 * k.radius));
      Material look;
      look.name = k.name;
      look.color = k.color;
      fruit.AddComponent<MeshRenderer>(MeshShape::Sphere, look);
      fruit.AddComponent<SphereCollider>().SetRadius(0.5f);
      auto& body = fruit.AddComponent<Rigidbody>();
      body.SetMass(k.mass);
      body.SetAngularDrag(0.5f);
      fruit.AddComponent<FruitForce>();
    });
  }
  return out;
}

Template Burst(std::string name, const Color& color) {
  // The colour is copied because `color` is a reference that may be gone when the template is
  // used.
  return Template(name, [color](Object& o) {
    auto& burst = o.AddComponent<ParticleSystem>();
    burst.duration = 0.6f;
    burst.playOnAwake = true;
    burst.startColor = color;
    // Longer than the burst's 0.6 seconds, so the object is not removed while it is still
    // emitting.
    o.AddComponent<RemoveAfter>().seconds = 1;
  });
}

}  // namespace scramble::content
