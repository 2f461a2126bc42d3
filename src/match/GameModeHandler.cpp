#include "match/GameModeHandler.h"

#include "avatar/PlayerDeathHandler.h"
#include "avatar/PlayerNetManager.h"
#include "match/EliminatedHandler.h"
#include "match/GameNetManager.h"
#include "match/InGameUI.h"
#include "match/PreGameUI.h"
#include "match/RoomHandler.h"
#include "platform/app.h"
#include "platform/prefs.h"
#include "platform/room.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace scramble {

namespace {
// Places per round by the player count at match start; rows are "up to" that many players.
struct PlacesRow {
  int upToPlayers;
  int places[4];  // rounds 1 to 4; round 5 always has one place
};
// The first matching row wins, so rows must stay ascending with the catch-all 0 row last. For 12
// players and round index 1, the 5 and 10 rows are passed over and the 15 row gives 5 places.
constexpr PlacesRow kPlaces[] = {
    {5, {3, 1, 1, 1}},
    {10, {7, 4, 1, 1}},
    {15, {10, 5, 1, 1}},
    {20, {15, 10, 5, 1}},
    {0, {23, 14, 8, 1}},  // 21 or more
};
constexpr int kLastRound = 4;
constexpr float kGracePeriod = 10;
constexpr float kResultsDelay = 5;
}  // namespace

const MethodTable* GameModeHandler::Methods() const {
  static const MethodTable table =
      MethodTable::Of<GameModeHandler>().Invokable("ElimScene", &GameModeHandler::ElimScene);
  return &table;
}

int GameModeHandler::PlacesFor(int numOfPlayers, int roundIndex) {
  if (roundIndex == kLastRound) return 1;
  // A round counter outside 0..4 would read past the table; the nearest round is the best guess.
  const int column = std::clamp(roundIndex, 0, 3);
  for (const PlacesRow& row : kPlaces) {
    if (row.upToPlayers == 0 || numOfPlayers <= row.upToPlayers) return row.places[column];
  }
  return 1;
}

namespace {
long long WholeSecondsLeft(float seconds) {
  const double whole = std::floor(static_cast<double>(seconds));
  return whole > 0 ? static_cast<long long>(whole) : 0;
}

std::string TimeText(long long s) {
  char text[32];
  std::snprintf(text, sizeof text, "%02lld:%02lld", s / 60, s % 60);
  return text;
}

std::string CountText(int count, int of) {
  char text[32];
  std::snprintf(text, sizeof text, "%d/%d", count, of);
  return text;
}

// The HUD is written every frame; a label already reading the text is left as it is.
void Show(Text* label, std::string_view text) {
  if (label && label->text != text) label->text = text;
}
}  // namespace

std::string GameModeHandler::FormatTimeLeft(float seconds) { return TimeText(WholeSecondsLeft(seconds)); }

void GameModeHandler::ShowTimeLeft() {
  Text* label = timeLeftTxt.get();
  if (!label) return;
  const long long s = WholeSecondsLeft(timeToCompleteLevel);
  if (s != shownSeconds_ || shownTime_.empty()) {
    shownSeconds_ = s;
    shownTime_ = TimeText(s);
  }
  Show(label, shownTime_);
}

void GameModeHandler::ShowCount(int count, int of) {
  Text* label = numQualifiedTxt.get();
  if (!label) return;
  if (count != shownCount_ || of != shownOf_ || shownCountText_.empty()) {
    shownCount_ = count;
    shownOf_ = of;
    shownCountText_ = CountText(count, of);
  }
  Show(label, shownCountText_);
}

void GameModeHandler::Awake() {
  if (FindObjectOfType<EliminatedHandler>()) return;
  auto textOf = [](std::string_view path) -> Text* {
    Object* o = Object::Find(path);
    return o ? o->GetComponent<Text>() : nullptr;
  };
  numQualifiedTxt = textOf("qualifiedText");
  qualifiedEliminatedTxt = textOf("qualified/eliminated");
  timeLeftTxt = textOf("timeLeftTxt");
  gameNetManager = FindObjectOfType<GameNetManager>();

  const int places =
      PlacesFor(PlayerPrefs::GetInt("NumOfPlayers"), PlayerPrefs::GetInt("GameModeOrder"));
  // Both start equal. The race board shows their difference, so totalToQualify has to keep the
  // starting figure.
  playersToQualify = places;
  totalToQualify = places;
}

void GameModeHandler::Start() {
  Object& root = object();
  // The map's pieces belong to the round scene and end with it; only the root (these rules and
  // their records) crosses into the results scene.
  while (root.childCount() > 0) root.GetChild(0)->SetParent(nullptr);
  roundEnded.set(false);
  KeepAcrossLoads(&root);
  if (auto* panel = FindObjectOfType<PreGameUI>()) {
    panel->FillInfo(MapName, MapType, MapDesc, static_cast<int>(timeToCompleteLevel), MapImage);
  }
  SceneManager::AddActiveSceneChangedListener(
      *this, [self = Ref<GameModeHandler>(this)](const Scene&, const Scene&) {
        if (self) self->OnActiveSceneChanged();
      });
}

void GameModeHandler::OnDestroy() { SceneManager::RemoveActiveSceneChangedListeners(*this); }

void GameModeHandler::RegisterPlayer(PlayerHandle p, Object* pGO) {
  // Set before the avatar is checked, so a registration whose avatar is already gone still arms
  // the no-avatars-left test in Update.
  firstSpawned = true;
  if (!pGO || pGO->isDestroying()) return;
  const Value* skin = Room::GetPlayerProperty(p, "s");
  const std::int32_t* skinId = skin ? skin->As<std::int32_t>() : nullptr;
  // A missing skin property, or one of another type, falls back to skin 0.
  characters.emplace_back(p, skinId ? *skinId : 0, pGO->name());
  playersGO.emplace_back(pGO);
}

void GameModeHandler::Update() {
  playersAlive = static_cast<int>(CountObjectsOfType<PlayerNetManager>());

  if (tSinceLoad < kGracePeriod) {
    tSinceLoad += Time::deltaTime();
  } else {
    timeToCompleteLevel -= Time::deltaTime();
  }

  if (!roundEnded.get()) UpdateCount();
  ShowTimeLeft();

  if (elimSceneReady && Room::IsMasterClient()) {
    if (auto* room = FindObjectOfType<RoomHandler>(); room && room->pView) {
      room->pView->RPC("EliminatedScene", RpcTarget::AllViaServer, {});
    }
    elimSceneReady = false;
  }

  if (timeToCompleteLevel <= 0) RoundEnded();
  if (playersToQualify <= 0) RoundEnded();
  if (firstSpawned && playersAlive == 0) RoundEnded();

  if (roundEnded.get()) ApplyLocalOutcome();
}

void GameModeHandler::UpdateCount() {
  if (survivalMode) {
    const int registered = static_cast<int>(characters.size());
    Show(qualifiedEliminatedTxt.get(), "Eliminated:");
    ShowCount(registered - playersAlive, registered);
  } else {
    // Late finishers can count places below zero; the board never shows more than all places.
    const int taken = totalToQualify - std::max(playersToQualify, 0);
    Show(qualifiedEliminatedTxt.get(), "Qualified:");
    ShowCount(taken, totalToQualify);
  }
}

void GameModeHandler::ApplyLocalOutcome() {
  GameNetManager* net = gameNetManager.get();
  Object* avatar = net ? net->player.get() : nullptr;
  // Nothing is latched here, so an avatar that turns up after the round has ended is handled in a
  // later frame.
  if (!avatar || avatar->isDestroying()) return;
  if (survivalMode) {
    if (survived) return;
    survived = true;
    // The camera rig stays where the survivor stood; the avatar leaves every peer.
    if (avatar->childCount() > 1) avatar->GetChild(1)->SetParent(nullptr);
    InGameUI::WinUI();
    Room::Destroy(*avatar);
  } else {
    auto* death = avatar->GetComponent<PlayerDeathHandler>();
    if (death && !death->raceFinished) death->Eliminated(false);
  }
}

void GameModeHandler::RoundEnded() {
  // Update calls this every frame while an end condition holds; the latch keeps it to one
  // scheduled ElimScene, 5 seconds after the first call.
  if (roundEnded.get()) return;
  Invoke("ElimScene", kResultsDelay);
  roundEnded.set(true);
}

void GameModeHandler::ElimScene() { elimSceneReady = true; }

void GameModeHandler::RecordFinish(PlayerHandle player) {
  if (playersToQualify > 0) placedFinishers.push_back(player);
}

void GameModeHandler::SettleOutcome() {
  for (Character& c : characters) {
    if (survivalMode) {
      c.Settle();
    } else {
      c.SettleRace(std::find(placedFinishers.begin(), placedFinishers.end(), c.player) != placedFinishers.end());
    }
  }
  // A player settled out by an inactive mark (its link was down then) is out for the rest of
  // the match like any eliminated one, even when its connection came back: its own "elim" says
  // so from here on, so that it watches the later rounds on every peer, its own included.
  const PlayerHandle me = Room::LocalPlayer();
  for (const Character& c : characters) {
    if (c.player != me || !c.elim()) continue;
    const Value* own = Room::GetPlayerProperty(me, "elim");
    if (!own || !own->Get<bool>().value_or(false)) Room::SetLocalPlayerProperties(Table{{"elim", Value(true)}});
  }
}

void GameModeHandler::CatchUp(float seconds) {
  if (!(seconds > 0)) return;
  // Missed time uses up the grace period first and only the rest comes off the clock: with
  // tSinceLoad at 4, 10 seconds give 6 to the grace and 4 to the clock. Once tSinceLoad has
  // overshot to, say, 10.1, grace is negative, and the max below keeps the deduction at exactly
  // the seconds passed in.
  const float grace = std::min(seconds, kGracePeriod - tSinceLoad);
  if (grace > 0) tSinceLoad += grace;
  if (seconds > grace) timeToCompleteLevel -= seconds - std::max(grace, 0.0f);
}

void GameModeHandler::OnActiveSceneChanged() {
  // OnPlayers copies the records, so they outlive the root destroyed next.
  if (auto* results = FindObjectOfType<EliminatedHandler>()) results->OnPlayers(characters);
  Destroy(&object().root());
}

}  // namespace scramble
