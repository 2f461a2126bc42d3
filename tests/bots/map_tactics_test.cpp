// Bots on maps with rules of their own: they steer around tiles they saw break and towards
// tiles they saw hold, jump into doors with a run-up and try another after a throw-back, step
// only to intact plates, and run from fruit coming at them.

#include "bots/MapTactics.h"

#include "maps/DashDoor.h"
#include "maps/DashDoorsMap.h"
#include "maps/FruitForce.h"
#include "maps/HexTable.h"
#include "maps/SpawnFruits.h"
#include "maps/TileTable.h"
#include "match/BotPath.h"
#include "platform/engine.h"
#include "platform/physics.h"

#include <gtest/gtest.h>

namespace scramble::bots {
namespace {

class MapTacticsTest : public ::testing::Test {
 protected:
  World world;
  World::Scope scope{world};
  static BotSkill Quick() {
    BotSkill s;
    s.speed = 1;
    s.reaction = 0;
    s.mistakesPerMinute = 0;
    s.jumpLead = 1;
    return s;
  }
  BotSense At(const Vector3& p, const Vector3& velocity = vec3::zero) {
    BotSense s;
    s.position = p;
    s.velocity = velocity;
    s.grounded = true;
    s.time = (clock_ += 0.02f);
    return s;
  }
  /// The world direction a command steers in (camera heading 0: along +Z).
  static Vector3 Heading(const BotCommand& c) { return Vector3(c.horizontal, 0, c.vertical); }
  void Frame() { world.Step(0.02f); }
  float clock_ = 0;
};

// --- tile field: 3 columns (x = -2, 0, 2) by 3 rows (z = 1, 3, 5) ---------------------------

TileTable& TileField() {
  Object& field = Object::Create("Field");
  auto& table = field.AddComponent<TileTable>();
  for (int row = 0; row < 3; ++row) {
    for (int column = 0; column < 3; ++column) {
      Object& tile = Object::Create("Tile", &field);
      tile.SetTag("Tile");
      tile.SetPosition({(column - 1) * 2.0f, -0.2f, 1.0f + row * 2.0f});
      tile.SetLocalScale({2, 0.4f, 2});
      tile.AddComponent<BoxCollider>();
      table.childs.emplace_back(&tile.AddComponent<TileObject>());
    }
  }
  return table;
}

TEST_F(MapTacticsTest, OnATileFieldItAvoidsTilesSeenBreakingAndPrefersTilesSeenHolding) {
  TileTable& table = TileField();
  Frame();
  for (auto& t : table.childs) t->SetWalkable(true);
  // The middle tile of the first row broke under somebody; the right one is lit under another.
  Destroy(&table.childs[1]->object());
  table.childs[2]->OnWalkover(FloorStep{nullptr, true});
  Frame();
  for (int bot = 0; bot < 10; ++bot) {  // each with its own hunches about untried tiles
    MapTactics tactics(Quick());
    const std::optional<BotCommand> c = tactics.Think(At({0, 0, -0.8f}));
    ASSERT_TRUE(c.has_value()) << "before the field it has an opinion";
    EXPECT_GT(Heading(*c).x, 0.3f) << "towards the lit tile on the right, around the hole";
    EXPECT_TRUE(tactics.brokenTiles().count(1));
    EXPECT_TRUE(tactics.heldTiles().count(2));
  }

  // Far from the field it leaves the bot to its route.
  MapTactics elsewhere(Quick());
  EXPECT_FALSE(elsewhere.Think(At({0, 0, -10})).has_value());
}

TEST_F(MapTacticsTest, ItRemembersTilesItFellThroughAfterARespawn) {
  TileTable& table = TileField();
  Frame();
  for (auto& t : table.childs) t->SetWalkable(t.get() != table.childs[0].get() && t.get() != table.childs[1].get());
  MapTactics tactics(Quick());
  tactics.Think(At({0, 0, -0.8f}));
  // It stepped on the left and middle tiles of row 0 and they broke; it respawns before the field.
  table.childs[0]->OnWalkover(FloorStep{nullptr, true});
  table.childs[1]->OnWalkover(FloorStep{nullptr, true});
  Frame();
  tactics.Restart();
  const std::optional<BotCommand> c = tactics.Think(At({-2, 0, -0.8f}));
  ASSERT_TRUE(c.has_value());
  EXPECT_GT(Heading(*c).x, 0.5f) << "to the only tile of row 0 not seen breaking";
  EXPECT_EQ(tactics.brokenTiles(), (std::set<int>{0, 1}));
}

struct WalledOff {
  const char* name;
  std::set<int> broken;  // tiles gone
  Vector3 from;          // where the bot stands, on a tile
  Vector3 to;            // the tile beyond the holes it jumps to
};

class TileJumps : public MapTacticsTest, public ::testing::WithParamInterface<WalledOff> {};

TEST_P(TileJumps, WhereHolesWallTheWayOffItJumpsOverThemAndSteersOnInTheAir) {
  const WalledOff& c = GetParam();
  TileTable& table = TileField();
  Frame();
  for (auto& t : table.childs) t->SetWalkable(true);
  MapTactics tactics(Quick());
  tactics.Think(At(c.from));  // it saw the whole field
  for (int i : c.broken) Destroy(&table.childs[static_cast<std::size_t>(i)]->object());
  Frame();
  tactics.Restart();
  const std::optional<BotCommand> takeOff = tactics.Think(At(c.from));
  ASSERT_TRUE(takeOff.has_value());
  EXPECT_TRUE(takeOff->jump) << c.name;
  EXPECT_GT(Dot(Normalized(Heading(*takeOff)), Normalized(Vector3(c.to.x - c.from.x, 0, c.to.z - c.from.z))), 0.95f) << c.name;

  // Over the hole it keeps going at the tile, at full speed.
  BotSense inAir = At((c.from + c.to) * 0.5f + Vector3(0, 1, 0));
  inAir.grounded = false;
  const std::optional<BotCommand> flying = tactics.Think(inAir);
  ASSERT_TRUE(flying.has_value());
  EXPECT_GT(Dot(Heading(*flying), Normalized(Vector3(c.to.x - c.from.x, 0, c.to.z - c.from.z))), 0.9f) << c.name;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, TileJumps,
    ::testing::Values(WalledOff{"the whole middle row gone: over it", {3, 4, 5}, {0, 0, 1}, {0, 0, 5}},
                      WalledOff{"holes ahead, beside and beyond: across the corner", {1, 2, 3, 6}, {-2, 0, 1}, {0, 0, 3}}),
    [](const ::testing::TestParamInfo<WalledOff>& info) { return info.index == 0 ? "OverARow" : "AcrossACorner"; });

// --- dash doors: one wall of three doors at z = 10, x = -3, 0, 3 ------------------------------

DashDoorsMap& DoorWall() {
  Object& root = Object::Create("Doors");
  auto& map = root.AddComponent<DashDoorsMap>();
  Object& rowObject = Object::Create("Wall", &root);
  rowObject.SetPosition({0, 0, 10});
  auto& row = rowObject.AddComponent<scramble::DashDoors>();
  for (int d = 0; d < 3; ++d) {
    Object& door = Object::Create("Door", &rowObject);
    door.SetPosition({(d - 1) * 3.0f, 0, 10});
    Object& piece = Object::Create("Piece", &door);
    piece.AddComponent<DashDoor>();
    row.doors.emplace_back(&door);
  }
  map.DashDoors.emplace_back(&row);
  return map;
}

TEST_F(MapTacticsTest, AtAWallItLinesUpJumpsWithARunUpAndTriesAnotherDoorAfterAThrowBack) {
  DashDoorsMap& map = DoorWall();
  Frame();
  MapTactics tactics(Quick());
  // It picks a door and lines up with it from the run-up distance.
  std::optional<BotCommand> c = tactics.Think(At({0, 0, 7.5f}));
  ASSERT_TRUE(c.has_value());
  const float sideways = Heading(*c).x;
  const float chosenX = sideways > 0.1f ? 3.0f : sideways < -0.1f ? -3.0f : 0.0f;
  c = tactics.Think(At({chosenX, 0, 7.5f}));
  EXPECT_LT(std::abs(Heading(*c).x), 0.1f) << "lined up with the door at x = " << chosenX;
  // Running in: it jumps before reaching the door, not against it.
  bool jumped = false;
  float z = 7.5f;
  for (; z < 9.2f && !jumped; z += 0.1f) jumped = tactics.Think(At({chosenX, 0, z}))->jump;
  EXPECT_TRUE(jumped);
  EXPECT_LT(z, 9.0f) << "a take-off with room to hit the door in the air";

  // Thrown back: it turns to another door.
  tactics.Think(At({chosenX, 1, 8.8f}, {0, 2, -6}));
  c = tactics.Think(At({chosenX, 0, 7.0f}));
  ASSERT_TRUE(c.has_value());
  EXPECT_GT(std::abs(Heading(*c).x), 0.8f) << "sideways to another door";

  // A door seen open is the way through for everybody.
  scramble::DashDoors& row = *map.DashDoors[0];
  row.doors[2]->GetChild(0)->GetComponent<DashDoor>()->touched = true;
  for (int bot = 0; bot < 5; ++bot) {
    MapTactics other(Quick());
    c = other.Think(At({-3, 0, 5}));
    ASSERT_TRUE(c.has_value());
    EXPECT_GT(Heading(*c).x, 0.5f) << "to the open door on the right";
  }
}

// --- hex floor: a row of plates along x at y = 0 ----------------------------------------------

TEST_F(MapTacticsTest, OnAHexFloorItStepsOnlyToIntactNeighbours) {
  Object& floor = Object::Create("Hex");
  auto& table = floor.AddComponent<HexTable>();
  for (int i = 0; i < 5; ++i) {
    Object& plate = Object::Create(std::to_string(i), &floor);
    plate.SetPosition({(i - 2) * 2.5f, -0.2f, 0});
    table.hexs.emplace_back(&plate.AddComponent<CylinderCollider>());
  }
  Object::Create("Path").AddComponent<BotPath>().survival = true;
  Frame();
  table.playerReady = true;
  table.OnWalkedOver(1);  // the left neighbour of the middle plate is going
  for (int round = 0; round < 10; ++round) {
    MapTactics tactics(Quick());
    const std::optional<BotCommand> c = tactics.Think(At({0, 0, 0}));
    ASSERT_TRUE(c.has_value());
    EXPECT_GT(Heading(*c).x, 0.3f) << "to the intact right neighbour, never the vanishing left one";
  }
}

// --- fruit ----------------------------------------------------------------------------------

TEST_F(MapTacticsTest, ItRunsFromFruitComingAtIt) {
  Object& launcher = Object::Create("Launcher");
  auto& spawn = launcher.AddComponent<SpawnFruits>();
  spawn.waitT = 1e6f;
  Object& point = Object::Create("Point", &launcher);
  point.SetPosition({0, 0.5f, 4});
  spawn.spawnFruitPositions.emplace_back(&point);
  spawn.fruitTemplates.push_back(Template("Fruit", [](Object& o) {
    o.AddComponent<SphereCollider>();
    auto& body = o.AddComponent<Rigidbody>();
    body.SetUseGravity(false);
    o.AddComponent<FruitForce>().force = Vector3(0, 0, 0);
  }));
  auto& path = Object::Create("Path").AddComponent<BotPath>();
  path.survival = true;
  path.safeRadius = 20;
  Frame();
  spawn.SpawnFruit({0}, {0});
  Frame();
  spawn.LiveFruits().front()->GetComponent<Rigidbody>()->SetVelocity({0, 0, -6});
  MapTactics tactics(Quick());
  const std::optional<BotCommand> c = tactics.Think(At({0, 0, 0}));
  ASSERT_TRUE(c.has_value());
  EXPECT_LT(Heading(*c).z, -0.5f) << "away from the fruit rolling at it";
}

}  // namespace
}  // namespace scramble::bots
