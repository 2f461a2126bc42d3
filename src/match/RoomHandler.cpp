#include "match/RoomHandler.h"

#include "match/GameModeHandler.h"
#include "match/GameNetManager.h"
#include "match/InGameUI.h"
#include "match/RoundMapHooks.h"
#include "platform/app.h"

#include <algorithm>
#include <cmath>

namespace scramble {

namespace {
constexpr double kLoadLead = 1;         // the map loads this long after the master's send
constexpr double kCountdownAfter = 13;  // start countdown after the map load
constexpr double kLateLimit = 10;       // later than this, the countdown comes kLateCountdown on
constexpr float kLateCountdown = 5;
constexpr float kSent = 1000000;
constexpr float kRepeatEvery = 2;       // the master repeats the announcement for late peers

// The maps implement the hooks next to Component, so a find by type reaches them.
template <class T>
T* FindMap() {
  return FindObjectOfType<T>();
}
}  // namespace

const MethodTable* RoomHandler::Methods() const {
  static const MethodTable table = MethodTable::Of<RoomHandler>()
                                       .Rpc("LoadMap", &RoomHandler::LoadMap)
                                       .Rpc("EliminatedScene", &RoomHandler::EliminatedScene)
                                       .Rpc("OnDashDoorsRandom", &RoomHandler::OnDashDoorsRandom)
                                       .Rpc("OnTilesRandom", &RoomHandler::OnTilesRandom)
                                       .Rpc("SpawnFruit", &RoomHandler::SpawnFruit);
  return &table;
}

void RoomHandler::Awake() {
  pView = GetComponent<NetView>();
  masterClientOnStart = Room::IsMasterClient();
}

void RoomHandler::Update() {
  tToLoadMap -= Time::deltaTime();
  if (tToLoadMap <= 0 && !loadedMap && Room::IsMasterClient()) {
    const double when = masterClientOnStart ? Room::Time() + kLoadLead : 0.0;
    if (pView) pView->RPC("LoadMap", RpcTarget::All, {Value(when)});
    tToLoadMap = kSent;
  }
  // A peer whose round scene started after the announcement (it came back from a lost link, or
  // loads slowly) hears it from a repeat; the others have loaded and let it pass.
  if (loadedMap && Room::IsMasterClient()) {
    tToRepeat -= Time::deltaTime();
    if (tToRepeat <= 0) {
      tToRepeat = kRepeatEvery;
      if (pView) pView->RPC("LoadMap", RpcTarget::All, {Value(loadTime)});
    }
  }

  if (!canSendRandomNums || !Room::IsMasterClient()) return;
  if (auto* doors = FindMap<DashDoorsDraw>(); doors && !doors->DashDoorsRandomNums().empty()) {
    Debug::Log("Doors map");
    canSendRandomNums = false;
    if (pView) pView->RPC("OnDashDoorsRandom", RpcTarget::All, {Value(doors->DashDoorsRandomNums())});
    return;
  }
  if (auto* tiles = FindMap<TilePresets>()) {
    Debug::Log("Tiles map");
    canSendRandomNums = false;
    const int presets = std::clamp(tiles->TilePresetCount(), 1, 256);
    const auto preset = static_cast<std::uint8_t>(Random::Range(0, presets));
    if (pView) pView->RPC("OnTilesRandom", RpcTarget::All, {Value(preset)});
  }
}

bool RoomHandler::FromMaster(const CallInfo& info, std::string_view rpc) const {
  if (!info.sender || info.sender == Room::MasterClient()) return true;
  Debug::LogError(std::string(rpc) + " on the round view from player " +
                  std::to_string(info.sender.actorNumber) +
                  ", who is not the master client: ignored");
  return false;
}

void RoomHandler::LoadMap(double pTime, const CallInfo& info) {
  if (!FromMaster(info, "LoadMap")) return;
  if (loadedMap) return;
  if (!std::isfinite(pTime)) {
    Debug::LogError("LoadMap with a load time that is not a number: ignored");
    return;
  }
  const double now = Room::Time();
  Debug::Log("wait to load: " + std::to_string(pTime - now));

  GameNetManager* net = FindObjectOfType<GameNetManager>();
  // The round's clock runs from the agreed moment, also on a peer that creates the map late.
  if (net && pTime > 0) net->mapLoadTime = pTime;
  float countdownDelay;
  // Time 0 is what a master who took over sends: a moment long past, whatever the clock reads.
  if (pTime < now || pTime <= 0) {
    if (net) net->LoadMap();
    const bool longPast = pTime <= 0 || now > pTime + kLateLimit;
    countdownDelay = longPast ? kLateCountdown : static_cast<float>((pTime - now) + kCountdownAfter);
  } else {
    const float wait = static_cast<float>(pTime - now);
    if (net) net->Invoke("LoadMap", wait);
    countdownDelay = static_cast<float>((pTime - now) + kCountdownAfter);
  }
  if (!net) Debug::LogError("LoadMap: the round scene has no GameNetManager");
  if (InGameUI* hud = InGameUI::instance.get().get()) hud->Invoke("Countdown", countdownDelay);
  loadedMap = true;
  loadTime = pTime;
}

void RoomHandler::EliminatedScene(const CallInfo& info) {
  if (!FromMaster(info, "EliminatedScene")) return;
  if (loaded) return;
  // Who is out is taken here, where this call falls in the server's order: every peer, the
  // players themselves included, has then seen the same eliminations, leaves and inactive marks.
  if (auto* rules = FindObjectOfType<GameModeHandler>()) rules->SettleOutcome();
  if (Room::IsMasterClient()) Room::DestroyAll();
  loaded = true;
  SceneManager::LoadScene("Eliminated");
}

void RoomHandler::OnDashDoorsRandom(IntArray numbers, const CallInfo& info) {
  if (!FromMaster(info, "OnDashDoorsRandom")) return;
  canSendRandomNums = false;
  StartCoroutine(WaitForDoors(std::move(numbers)));
}

void RoomHandler::OnTilesRandom(std::uint8_t preset, const CallInfo& info) {
  if (!FromMaster(info, "OnTilesRandom")) return;
  canSendRandomNums = false;
  StartCoroutine(WaitForTiles(preset));
}

void RoomHandler::SpawnFruit(ByteArray fruit, ByteArray spawnPoint, const CallInfo& info) {
  if (!FromMaster(info, "SpawnFruit")) return;
  if (auto* launcher = FindMap<FruitLauncher>()) launcher->SpawnFruit(fruit, spawnPoint);
}

Routine RoomHandler::WaitForDoors(IntArray numbers) {
  // The call can arrive before this peer's copy of the map exists.
  for (;;) {
    if (auto* doors = FindMap<DashDoorsDraw>()) {
      doors->OnRandomNums(numbers);
      co_return;
    }
    co_await NextFrame();
  }
}

Routine RoomHandler::WaitForTiles(std::uint8_t preset) {
  for (;;) {
    if (auto* tiles = FindMap<TilePresets>()) {
      tiles->ApplyTilePreset(preset);
      co_return;
    }
    co_await NextFrame();
  }
}

}  // namespace scramble
