// The tile floor and its hex twin: the master's preset reaches every peer (also one whose map
// comes after the call), is applied a few pieces per frame; holding tiles light up under every
// avatar a peer sees, and a breaking one shatters when the peer that owns the avatar sees it
// there, on every peer through the relay.
#include "maps/HexTileTable.h"
#include "maps/MapRound.h"
#include "maps/TileTable.h"
#include "match/GameNetManager.h"
#include "match/RoomHandler.h"
#include "platform/audio.h"
#include "platform/physics.h"
#include "platform/rendering.h"

#include <gtest/gtest.h>

namespace scramble::testing {
namespace {

constexpr int kTiles = 12;
const Color kDef{0.2f, 0.2f, 0.8f, 1};
const Color kLit{1, 1, 0, 1};
// Tile i lies in a row at z = 12, x = -11 + 2i, its top at y = 0. Presets: 0 holds the even
// tiles, 1 the odd ones, 2 all of them.
Vector3 TileTop(int i) { return {-11.0f + 2.0f * i, 0, 12}; }

void Preset(std::vector<bool>& flags, int preset) {
  for (int i = 0; i < kTiles; ++i) flags.push_back(preset == 2 || (i % 2) == preset);
}

template <class Table, class Piece, class Flags>
void PresetFloor(Object& root, std::string tag) {
  TestMapBase(root, false);
  content::SolidBox(root, "Beyond", {0, -0.5f, 20}, {30, 1, 6}, content::colors::kFloor);
  Object& floor = Object::Create("Floor", &root);
  auto& table = floor.AddComponent<Table>();
  Object& effect = Object::Create("Effects", &floor);
  Template puff("BreakPuff", [](Object& o) { o.AddComponent<ParticleSystem>().playOnAwake = true; });
  for (int i = 0; i < kTiles; ++i) {
    Object& tile = Object::Create("Tile" + std::to_string(i), &floor);
    tile.SetTag(tag);
    tile.SetLocalPosition(TileTop(i) - Vector3(0, 0.25f, 0));
    tile.SetLocalScale({1.9f, 0.5f, 1.9f});
    tile.AddComponent<MeshRenderer>(MeshShape::Box);
    tile.AddComponent<BoxCollider>();
    auto& sound = tile.AddComponent<AudioSource>();
    sound.SetClip(AudioClip{"Step" + std::to_string(i), 0.2f});
    auto& piece = tile.AddComponent<Piece>();
    piece.defColor = kDef;
    piece.walkColor = kLit;
    piece.particleTemplate = puff;
    piece.asourceWalkable = &sound;
    table.childs.emplace_back(&piece);
  }
  (void)effect;
  for (int p = 0; p < 3; ++p) {
    Flags preset;
    Preset(preset.isWalkables, p);
    table.tileTables.push_back(preset);
  }
}

void TileMap(Object& root) { PresetFloor<TileTable, TileObject, TilesTable>(root, "Tile"); }
void HexPresetMap(Object& root) { PresetFloor<HexTileTable, HexTileObject, TilesTables>(root, "Tile"); }

Object* FloorObject() {
  if (auto* t = FindObjectOfType<TileTable>()) return &t->object();
  if (auto* t = FindObjectOfType<HexTileTable>()) return &t->object();
  return nullptr;
}

template <class Piece>
std::vector<Piece*> Pieces() {
  std::vector<Piece*> out;
  Object* o = FloorObject();
  if (o) {
    for (std::size_t i = 0; i < o->childCount(); ++i) {
      if (auto* p = o->GetChild(i)->GetComponent<Piece>()) out.push_back(p);
    }
  }
  return out;
}
/// Which tiles are solid, as a string of 'H' (holds, solid), 'b' (breaks) and '?' (not set).
template <class Piece>
std::string Layout() {
  std::string s;
  for (Piece* p : Pieces<Piece>()) {
    const bool solid = !p->template GetComponent<Collider>()->isTrigger();
    s += solid ? 'H' : (p->isWalkable ? '?' : 'b');
  }
  return s;
}

TEST(TileFloorRound, EveryPeerBuildsTheMastersPresetAlsoOneWhoseMapComesAfterTheCall) {
  RoundSim sim(MapPeers(3, TileMap));
  sim.StartRound();
  // Peer 2's map load is held back until the master's preset has reached it.
  ASSERT_TRUE(sim.RunUntil([&] { return sim.In(2, [] {
    auto* net = FindObjectOfType<GameNetManager>();
    return net && net->IsInvoking("LoadMap");
  }); }, 10));
  sim.In(2, [] { FindObjectOfType<GameNetManager>()->CancelInvoke("LoadMap"); });
  ASSERT_TRUE(sim.RunUntil([&] { return sim.In(2, [] { return !FindObjectOfType<RoomHandler>()->canSendRandomNums; }); }, 5));
  sim.RunFor(1);
  EXPECT_EQ(sim.In(2, [] { return FindObjectOfType<TileTable>(); }), nullptr);
  sim.In(2, [] { FindObjectOfType<GameNetManager>()->LoadMap(); });
  sim.RunFor(1);

  const std::string master = sim.In(0, [] { return Layout<TileObject>(); });
  EXPECT_TRUE(master == "HbHbHbHbHbHb" || master == "bHbHbHbHbHbH" || master == "HHHHHHHHHHHH") << master;
  for (int i = 1; i < 3; ++i) EXPECT_EQ(sim.In(i, [] { return Layout<TileObject>(); }), master) << "peer " << i;
}

TEST(TileFloorRound, APresetIsAppliedOneTileThenFivePerFrame) {
  RoundSim sim(MapPeers(1, TileMap));
  ASSERT_NO_FATAL_FAILURE(StartAndSpawn(sim));
  sim.In(0, [&] {
    // Back to a fresh floor, then preset 2 (all hold) by hand.
    for (TileObject* t : Pieces<TileObject>()) {
      t->init = false;
      t->FloorPiece::SetWalkable(false);
    }
    FindObjectOfType<TileTable>()->OnTilesPreset(2);
  });
  std::vector<int> setPerFrame;
  int before = 0;
  auto count = [&] {
    int n = 0;
    for (TileObject* t : Pieces<TileObject>()) n += t->init ? 1 : 0;
    return n;
  };
  before = sim.In(0, count);
  setPerFrame.push_back(before);
  for (int f = 0; f < 4; ++f) {
    sim.Frame();
    const int now = sim.In(0, count);
    setPerFrame.push_back(now - before);
    before = now;
  }
  EXPECT_EQ(setPerFrame, (std::vector<int>{1, 5, 5, 1, 0}));
}

TEST(TileFloorRound, BadPresetsAreLoggedAndChangeNothing) {
  RoundSim sim(MapPeers(1, TileMap));
  ASSERT_NO_FATAL_FAILURE(StartAndSpawn(sim));
  const std::string layout = sim.In(0, [] { return Layout<TileObject>(); });
  sim.In(0, [] {
    FindObjectOfType<TileTable>()->OnTilesPreset(3);
    FindObjectOfType<TileTable>()->OnTilesPreset(255);
  });
  sim.RunFor(0.2);
  EXPECT_EQ(sim.In(0, [] { return Layout<TileObject>(); }), layout);
  EXPECT_TRUE(sim.Logged(0, "preset 255 is not one of the 3 presets"));

  // A preset with fewer flags than tiles sets the tiles it covers.
  sim.In(0, [] {
    auto* table = FindObjectOfType<TileTable>();
    table->tileTables.push_back(TilesTable{{false, false}});
    table->OnTilesPreset(3);
  });
  sim.RunFor(0.2);
  const std::string after = sim.In(0, [] { return Layout<TileObject>(); });
  EXPECT_EQ(after.substr(0, 2), "bb");
  EXPECT_EQ(after.substr(2), layout.substr(2));
  EXPECT_TRUE(sim.Logged(0, "has 2 flags for 12 pieces"));
}

TEST(TileFloorRound, AnUninitialisedTileIgnoresAvatars) {
  RoundSim sim(MapPeers(1, TileMap));
  ASSERT_NO_FATAL_FAILURE(StartAndSpawn(sim));
  sim.In(0, [] {
    TileObject* t = Pieces<TileObject>()[0];
    t->init = false;
    t->isWalkable = false;
    t->OnWalkover(FloorStep{nullptr, true});
    EXPECT_FALSE(t->broken());
    EXPECT_FALSE(t->lit());
  });
}

struct PieceCase {
  const char* name;
  void (*map)(Object&);
};

class PresetFloorPieces : public ::testing::TestWithParam<PieceCase> {};

FloorPiece* PieceAt(int i) {
  Object* floor = FloorObject();
  Object* o = floor ? floor->FindChild("Tile" + std::to_string(i)) : nullptr;
  return o ? o->GetComponent<FloorPiece>() : nullptr;
}

TEST_P(PresetFloorPieces, HoldingPiecesLightWhileStoodOnAndBreakingOnesShatterEverywhereByTheOwnersStep) {
  RoundSim sim(MapPeers(2, GetParam().map));
  ASSERT_NO_FATAL_FAILURE(StartAndSpawn(sim));
  // Preset 2 everywhere but tile 5, which breaks (the master's draw is random).
  for (int i = 0; i < 2; ++i) {
    sim.In(i, [] {
      for (int t = 0; t < kTiles; ++t) PieceAt(t)->SetWalkable(t != 5);
    });
  }
  for (int i = 0; i < 2; ++i) EnableControls(sim, i);

  // Peer 0 stands on tile 2 for 5 s: lit all along, its step sound once.
  Teleport(sim, 0, TileTop(2) + Vector3(0, 0.1f, 0));
  sim.RunFor(0.3);
  const std::string step = "Step2";
  auto stepSounds = [&] {
    int n = 0;
    for (const auto& played : AudioListener::History()) n += played.clip == step ? 1 : 0;
    return n;
  };
  for (int k = 0; k < 5; ++k) {
    sim.RunFor(1);
    sim.In(0, [&] {
      EXPECT_TRUE(PieceAt(2)->lit());
      EXPECT_EQ(PieceAt(2)->meshRenderer->material().color, kLit);
    });
  }
  EXPECT_EQ(sim.In(0, stepSounds), 1) << "once per visit";
  // Off the tile: it turns back 3 s after the last report.
  Teleport(sim, 0, Vector3(0, 0.1f, 0));
  sim.RunFor(2.5);
  sim.In(0, [] { EXPECT_TRUE(PieceAt(2)->lit()); });
  sim.RunFor(1);
  sim.In(0, [] {
    EXPECT_FALSE(PieceAt(2)->lit());
    EXPECT_EQ(PieceAt(2)->meshRenderer->material().color, kDef);
    EXPECT_TRUE(PieceAt(2)->firstTime);
  });

  // On peer 0 only, its copy of peer 1's avatar is held over the breaking tile 5: an echo its
  // owner never matched breaks nothing.
  Object* copy = AvatarCopy(sim, 0, 1);
  ASSERT_NE(copy, nullptr);
  for (int f = 0; f < 40; ++f) {
    sim.In(0, [&] {
      copy->SetPosition(TileTop(5) + Vector3(0, 0.1f, 0));
      copy->GetComponent<PlayerNetManager>()->desiredPos = copy->position();
    });
    sim.Frame();
  }
  for (int i = 0; i < 2; ++i) sim.In(i, [&] { EXPECT_NE(PieceAt(5), nullptr) << "peer " << i; });

  // Peer 1 walks onto the breaking tile 5: it shatters on peer 1 and, by the relay, on peer 0
  // as well; each peer creates the break effect once.
  Teleport(sim, 1, TileTop(5) + Vector3(0, 0.1f, 0));
  ASSERT_TRUE(sim.RunUntilAll([](int) { return PieceAt(5) == nullptr; }, 3))
      << "peer 1's step on tile 5 must break it on peer 0";
  for (int i = 0; i < 2; ++i) {
    sim.In(i, [&] {
      int puffs = 0;
      for (ParticleSystem* p : FindObjectsOfType<ParticleSystem>()) {
        if (p->object().name() == "BreakPuff") ++puffs;
      }
      EXPECT_EQ(puffs, 1) << "peer " << i;
    });
  }
  EXPECT_TRUE(sim.RunUntil([&] {
    Object* a = OwnAvatar(sim, 1);
    return a && a->position().y < -2;
  }, 1.5)) << "peer 1 falls through where the tile was";
}

INSTANTIATE_TEST_SUITE_P(, PresetFloorPieces,
                         ::testing::Values(PieceCase{"Tiles", TileMap}, PieceCase{"HexPlates", HexPresetMap}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(HexPresetFloorRound, TheMastersPresetReachesTheHexTwinThroughTheTileRelay) {
  RoundSim sim(MapPeers(3, HexPresetMap));
  ASSERT_NO_FATAL_FAILURE(StartAndSpawn(sim));
  const std::string master = sim.In(0, [] { return Layout<HexTileObject>(); });
  EXPECT_TRUE(master == "HbHbHbHbHbHb" || master == "bHbHbHbHbHbH" || master == "HHHHHHHHHHHH") << master;
  for (int i = 1; i < 3; ++i) EXPECT_EQ(sim.In(i, [] { return Layout<HexTileObject>(); }), master);
}

}  // namespace
}  // namespace scramble::testing
