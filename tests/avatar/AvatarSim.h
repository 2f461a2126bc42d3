#pragma once
// Peers of the one multi-peer harness (support/GameSim.h) meeting in one room and playing a
// round on a small test course with the real avatar, its template and the round's components.
//
// The content is the game's avatar content (avatar, skins, spectator camera, effects) plus a
// round scene "AvatarRound" (the round's net manager, HUD panels and checkpoint alert) and two
// course maps: "GameModes/GameMode0" with respawn and "GameModes/GameMode1" with one life. Both
// are a flat 40 x 40 floor with its top at y = 0, 30 spawn points on the floor, a checkpoint gate across
// z = 6, a finish line across z = 14, a "Tile" plate at (-6, 0, -6) and a "Hex" plate "7" at
// (6, 0, -6), and a death height of -10.

#include "avatar/FloorContact.h"
#include "avatar/Checkpoint.h"
#include "avatar/PlayerDeathHandler.h"
#include "avatar/PlayerInput.h"
#include "avatar/PlayerNetManager.h"
#include "avatar/RaceEnd.h"
#include "content/AvatarTemplates.h"
#include "match/AlertInGame.h"
#include "match/GameModeHandler.h"
#include "match/GameNetManager.h"
#include "match/InGameUI.h"
#include "platform/animation.h"
#include "platform/app.h"
#include "platform/engine.h"
#include "platform/movement.h"
#include "platform/physics.h"
#include "platform/prefs.h"
#include "platform/room.h"
#include "support/MeetInRoom.h"
#include "platform/touch.h"
#include "platform/ui.h"
#include "support/GameSim.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace scramble::testing {

/// A floor piece tagged "Tile" that counts the frames the ground probe reported it.
class CountingTile : public Component, public WalkoverTile {
 public:
  int walkovers = 0;
  void Awake() override { CountAwakeTile(+1); }
  void OnDestroy() override { CountAwakeTile(-1); }
  int ownedWalkovers = 0;  // of them, the reports of the copy this peer owns
  void OnWalkover(const FloorStep& step) override {
    ++walkovers;
    if (step.owned) ++ownedWalkovers;
  }
};

/// A hex-floor controller that records the plate names the ground probe reported.
class RecordingHexFloor : public Component, public HexWalkoverFloor {
 public:
  std::vector<std::string> names;
  void OnWalkedOver(std::string_view name, const FloorStep&) override { names.emplace_back(name); }
};

struct AvatarSimSettings {
  int players = 2;
  bool oneLife = false;                 // play map 1 instead of map 0
  std::vector<std::int32_t> skins{};    // "s" of each peer; default 0
  std::vector<int> eliminated{};        // peers that enter the round with "elim" true
  net::LinkSettings link{};             // every peer's link
  std::uint64_t seed = 11;
};

namespace course {
inline constexpr float kDeathHeight = -10;
inline constexpr float kCheckpointZ = 6;
inline constexpr float kFinishZ = 14;
inline const Vector3 kTilePlate{-6, 0, -6};
inline const Vector3 kHexPlate{6, 0, -6};
}  // namespace course

inline void BuildCourse(Object& root, bool oneLife) {
  auto& rules = root.AddComponent<GameModeHandler>();
  rules.timeToCompleteLevel = 600;
  rules.isOnlyOneLife = oneLife;
  rules.minYForPlayerDeath = course::kDeathHeight;
  rules.MapName = oneLife ? "One Life Course" : "Course";

  Object& floor = Object::Create("Floor", &root);
  floor.SetLocalPosition({0, -0.5f, 0});
  floor.SetLocalScale({40, 1, 40});
  floor.AddComponent<BoxCollider>();

  Object& spawns = Object::Create("SpawnPoints", &root);
  for (int i = 0; i < 30; ++i) {
    Object& p = Object::Create("Spawn" + std::to_string(i), &spawns);
    p.SetLocalPosition({(i % 6 - 2.5f) * 2.0f, 0, -2.0f - (i / 6) * 2.0f});
    rules.spawnPoints.emplace_back(&p);
  }

  Object& gate = Object::Create("CheckpointGate", &root);
  gate.SetLocalPosition({0, 1.5f, course::kCheckpointZ});
  Object& volume = Object::Create("Trigger", &gate);
  auto& gateCollider = volume.AddComponent<BoxCollider>();
  gateCollider.SetSize({40, 3, 1});
  gateCollider.SetTrigger(true);
  volume.AddComponent<Checkpoint>();

  Object& finish = Object::Create("FinishLine", &root);
  finish.SetLocalPosition({0, 1.5f, course::kFinishZ});
  finish.AddComponent<BoxCollider>().SetSize({40, 3, 1});
  finish.AddComponent<RaceEnd>();

  Object& tile = Object::Create("TilePlate", &root);
  tile.SetTag("Tile");
  tile.SetLocalPosition(course::kTilePlate + Vector3(0, 0.05f, 0));
  tile.AddComponent<BoxCollider>().SetSize({2, 0.1f, 2});
  tile.AddComponent<CountingTile>();

  Object& hexFloor = Object::Create("HexFloor", &root);
  hexFloor.AddComponent<RecordingHexFloor>();
  Object& hex = Object::Create("7", &hexFloor);
  hex.SetTag("Hex");
  hex.SetLocalPosition(course::kHexPlate + Vector3(0, 0.05f, 0));
  hex.AddComponent<BoxCollider>().SetSize({2, 0.1f, 2});
}

inline Object& HudPanel(Object& parent, std::string name) {
  Object& o = Object::Create(std::move(name), &parent);
  o.SetActive(false);
  return o;
}

inline void BuildAvatarRoundScene() {
  Object& netObject = Object::Create("GameNetManager");
  auto& net = netObject.AddComponent<GameNetManager>();
  net.specCameraTemplate = Resources::Load(content::kSpectatorCameraPath);
  net.t = 0.2f;  // spawn as soon as the map exists

  Object& hud = Object::Create("HUD");
  auto& ui = hud.AddComponent<InGameUI>();
  ui.eliminatedUI = &HudPanel(hud, "EliminatedUI");
  ui.winnerUI = &HudPanel(hud, "WinnerUI");
  ui.countdownUI = &HudPanel(hud, "CountdownUI");
  ui.preCountdownUI = &HudPanel(hud, "PreCountdownUI");
  Object::Create("SpectatorUIText", &hud).AddComponent<Text>();
  Object& specBtns = Object::Create("SpecBtns", &hud);
  HudPanel(specBtns, "Buttons");
  Object& alertRoot = Object::Create("AlertInGame", &hud);
  auto& alert = alertRoot.AddComponent<AlertInGame>();
  Object& checkpoint = HudPanel(alertRoot, "CheckpointAlert");
  checkpoint.AddComponent<Animator>().AddTrigger("show");
  alert.checkpointGO = &checkpoint;
}

inline std::shared_ptr<const Content> MakeAvatarTestContent() {
  auto c = std::make_shared<Content>();
  c->AddScene("AvatarRound", BuildAvatarRoundScene);
  c->AddScene("MainScene", [] {});
  content::AddAvatarTemplates(*c);
  c->AddTemplate("GameModes/GameMode0", Template("GameMode0", [](Object& r) { BuildCourse(r, false); }));
  c->AddTemplate("GameModes/GameMode1", Template("GameMode1", [](Object& r) { BuildCourse(r, true); }));
  return c;
}

/// The avatar suite's helpers on the one multi-peer harness (`sim::GameSim`).
class AvatarSim : public sim::GameSim {
 public:
  explicit AvatarSim(AvatarSimSettings settings = {})
      : GameSim(HarnessSettings(settings)), settings_(std::move(settings)) {}

  /// Meets in a room, loads the round scene, creates the map on every peer in one frame and
  /// waits until every peer sees every avatar. Call it inside ASSERT_NO_FATAL_FAILURE.
  void StartRound() {
    MeetInRoom();
    for (int i = 0; i < size(); ++i) In(i, [] { Room::LoadLevel("AvatarRound"); });
    ASSERT_TRUE(RunUntilAll([](int) { return FindObjectOfType<GameNetManager>() != nullptr; }, 5));
    for (int i = 0; i < size(); ++i) In(i, [] { FindObjectOfType<GameNetManager>()->LoadMap(); });
    const int avatars = size() - static_cast<int>(settings_.eliminated.size());
    ASSERT_TRUE(RunUntilAll(
        [&](int) { return static_cast<int>(FindObjectsOfType<PlayerNetManager>().size()) == avatars; },
        10));
    RunFor(0.5);
  }

  PlayerHandle player(int i) {
    return In(i, [] { return Room::LocalPlayer(); });
  }
  static std::string Nickname(int i) { return "Player" + std::to_string(i); }

  /// On the current peer: the copy of the avatar that `owner` owns, or nullptr.
  static Object* AvatarOf(PlayerHandle owner) {
    for (PlayerNetManager* net : FindObjectsOfType<PlayerNetManager>()) {
      if (net->pView && net->pView->owner() == owner) return &net->object();
    }
    return nullptr;
  }
  /// On peer `on`: the copy of peer `owner`'s avatar.
  Object* Avatar(int on, int owner) {
    const PlayerHandle p = player(owner);
    return In(on, [&] { return AvatarOf(p); });
  }
  /// On the current peer: its own avatar.
  static Object* LocalAvatar() {
    GameNetManager* net = FindObjectOfType<GameNetManager>();
    return net ? net->player.get() : nullptr;
  }
  static GameModeHandler* Rules() { return FindObjectOfType<GameModeHandler>(); }
  static bool Shown(const Ref<Object>& panel) { return panel && panel->activeInHierarchy(); }
  static bool EliminatedShown() {
    InGameUI* hud = InGameUI::instance.get().get();
    return hud && Shown(hud->eliminatedUI);
  }
  static bool WinnerShown() {
    InGameUI* hud = InGameUI::instance.get().get();
    return hud && Shown(hud->winnerUI);
  }
  static bool ElimOf(PlayerHandle p) {
    const Value* v = Room::GetPlayerProperty(p, "elim");
    return v && v->Get<bool>().value_or(false);
  }

  /// Hands control to peer i's avatar, as the end of the start countdown does.
  void EnableControls(int i) {
    In(i, [] {
      if (Object* a = LocalAvatar()) a->GetComponent<PlayerNetManager>()->EnableControls();
    });
  }
  /// Teleports peer i's own avatar (its owner's copy) to a world position.
  void Teleport(int i, const Vector3& position) {
    In(i, [&] {
      if (Object* a = LocalAvatar()) a->SetPosition(position);
    });
  }
  ScriptedInput& InputOf(int i) {
    return In(i, []() -> ScriptedInput& { return TouchControls::Scripted(); });
  }

 private:
  static sim::GameSimSettings HarnessSettings(const AvatarSimSettings& s) {
    sim::GameSimSettings g;
    g.peers = s.players;
    g.seed = s.seed;
    g.link = s.link;
    g.content = MakeAvatarTestContent();
    g.startScene = "";  // the peers meet in a room first
    return g;
  }

  void MeetInRoom() {
    RoomMeeting meeting;
    meeting.roomName = "avatars";
    meeting.modes = ByteArray{0, 1, 0, 1, 0};
    meeting.settings = [] { return AppSettings{"scramble", "test", "us"}; };
    meeting.nickname = &Nickname;
    meeting.setUp = [&](int i) {
      const bool out = std::find(settings_.eliminated.begin(), settings_.eliminated.end(), i) !=
                       settings_.eliminated.end();
      const std::int32_t skin = i < static_cast<int>(settings_.skins.size()) ? settings_.skins[i] : 0;
      Room::SetLocalPlayerProperties(Table{{"elim", Value(out)}, {"s", Value(skin)}});
      PlayerPrefs::SetInt("NumOfPlayers", size());
      PlayerPrefs::SetInt("GameModeOrder", settings_.oneLife ? 1 : 0);
    };
    testing::MeetInRoom(*this, size(), meeting);
  }

  AvatarSimSettings settings_;
};

}  // namespace scramble::testing
