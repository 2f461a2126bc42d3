#include "match/EliminatedHandler.h"

#include "online/WinReport.h"

#include "avatar/PreGameCamera.h"
#include "platform/animation.h"
#include "platform/app.h"
#include "platform/prefs.h"
#include "platform/room.h"

namespace scramble {

namespace {
constexpr float kHolderLift = 0.2f;
constexpr float kModelScale = 2.0f;
constexpr double kBeforeReveal = 2.0;
constexpr double kPerReveal = 0.3;
constexpr double kAfterReveal = 5.0;
constexpr double kWinnerScreen = 7.0;

std::string Left(int n) { return std::to_string(n) + " LEFT!"; }

void Show(const Ref<Object>& o, bool shown) {
  if (o) o->SetActive(shown);
}
}  // namespace

void EliminatedHandler::Awake() {
  instance.set(Ref<EliminatedHandler>(this));
  smokeSFXSource = GetComponent<AudioSource>();
  Debug::Log("Game mode" + std::to_string(Time::deltaTime()));
  PlayerPrefs::SetInt("GameModeOrder", PlayerPrefs::GetInt("GameModeOrder") + 1);
}

void EliminatedHandler::OnPlayers(const std::vector<Character>& p) {
  characters = p;
  // Records come settled where the master's "EliminatedScene" fell; any that are not are settled
  // now, so that the reveal and the winner watch read one outcome throughout.
  for (Character& c : characters) c.Settle();
  if (remainingTxt) remainingTxt->text = Left(static_cast<int>(characters.size()));
  winners.clear();
  for (const Character& c : characters) {
    if (!c.elim()) winners.push_back(c);
  }
  if (winners.size() == 1) {
    characters = winners;
    onWinner = true;
    StartCoroutine(OnWinner());
  } else {
    StartCoroutine(DisplayEliminated());
  }
}

Object* EliminatedHandler::SpawnSkin(int skinId, Object& parent) {
  // A skin id from another peer may be anything: one outside the list shows no model.
  if (skinId < 0 || skinId >= static_cast<int>(resourceFolderSkinNames.size())) {
    Debug::LogError("Results: no skin model for skin id " + std::to_string(skinId));
    return nullptr;
  }
  Template model = Resources::Load("CharacterModels/" + resourceFolderSkinNames[skinId]);
  if (!model) return nullptr;
  return Instantiate(model, &parent);
}

Routine EliminatedHandler::DisplayEliminated() {
  Show(eliminatedScene, true);
  Show(winnerScene, false);
  const std::size_t n = characters.size();
  spawnedPlayers.assign(n, Ref<Object>());
  holders_.assign(n, Ref<Object>());
  co_await NextFrame();

  for (std::size_t i = 0; i < n; ++i) {
    if (aSource) aSource->Play();
    // More players than cubes would have no place: they are still counted, just not shown.
    Object* cube = i < spawnCubes.size() ? spawnCubes[i].get() : nullptr;
    if (cube && charTemplate) {
      Object* holder = Instantiate(charTemplate, cube->position() + Vector3(0, kHolderLift, 0),
                                   Euler(0, 180, 0));
      holders_[i] = holder;
      if (holder) {
        if (Text* label = holder->GetComponentInChildren<Text>(true)) {
          label->richText = false;  // a nickname shows as typed, tags and all
          label->text = characters[i].name;
        }
      }
    }
    co_await NextFrame();
    if (holders_[i]) {
      if (Object* model = SpawnSkin(characters[i].skinId, *holders_[i])) {
        model->SetLocalScale(Vector3(kModelScale));
        spawnedPlayers[i] = model;
      }
    }
    co_await NextFrame();
  }

  co_await Seconds(kBeforeReveal);

  int remaining = static_cast<int>(n);
  for (std::size_t x = 0; x < n; ++x) {
    const bool elim = characters[x].elim();
    Object* cube = x < spawnCubes.size() ? spawnCubes[x].get() : nullptr;
    if (cube) {
      if (auto* renderer = cube->GetComponent<MeshRenderer>()) renderer->material().color = elim ? colFail : colSuccess;
    }
    if (elim) {
      Object* model = spawnedPlayers[x].get();
      Object* holder = model && model->parent() ? model->parent() : holders_[x].get();
      if (holder) holder->SetActive(false);
      if (cube && cube->childCount() > 0) {
        if (auto* smoke = cube->GetChild(0)->GetComponent<ParticleSystem>()) smoke->Play();
      }
      if (smokeSFXSource) smokeSFXSource->Play();
      --remaining;
      if (remainingTxt) remainingTxt->text = Left(remaining);
    } else if (Room::IsMasterClient()) {
      // An eliminated master hands the role to a player still in the match; the check reads
      // the current role each time, so the request repeats until the change has come through.
      const Value* ownElim = Room::GetPlayerProperty(Room::LocalPlayer(), "elim");
      if (ownElim && ownElim->Get<bool>().value_or(false)) Room::SetMasterClient(characters[x].player);
    }
    co_await Seconds(kPerReveal);
  }
  revealed = true;

  co_await Seconds(kAfterReveal);

  if (remaining <= 0) {
    Room::LeaveRoom();
    SceneManager::LoadScene("MainScene");
  } else {
    Room::LoadLevel("Game");
  }
}

void EliminatedHandler::Update() {
  if (winners.empty() || onWinner) return;
  ++currentWinnerId;
  if (currentWinnerId >= static_cast<int>(winners.size())) currentWinnerId = 0;
  if (winners[currentWinnerId].elim()) winners.erase(winners.begin() + currentWinnerId);
  if (winners.size() == 1) {
    StopAllCoroutines();
    onWinner = true;
    characters = winners;
    StartCoroutine(OnWinner());
  }
}

Routine EliminatedHandler::OnWinner() {
  co_await NextFrame();
  if (characters.empty()) co_return;
  const Character winner = characters.front();
  Show(eliminatedScene, false);
  Show(winnerScene, true);
  // The winner stands alone: no row of cubes, and none of the players a cut-short reveal had
  // already placed on them.
  for (const Ref<Object>& cube : spawnCubes) Show(cube, false);
  for (const Ref<Object>& holder : holders_) {
    if (holder) Destroy(holder.get());
  }
  holders_.clear();
  spawnedPlayers.clear();
  if (auto* overview = FindObjectOfType<PreGameCamera>()) overview->SetEnabled(false);
  if (winnerName) {
    winnerName->richText = false;  // a nickname shows as typed, tags and all
    winnerName->text = winner.name;
  }
  // The winner's own device reports the win and counts it in "LocalWins".
  online::ReportMatchWin(winner.player, winner.name);
  if (Object* holder = Object::Find("character holder")) {
    if (Object* model = SpawnSkin(winner.skinId, *holder)) {
      if (auto* animator = model->GetComponentInChildren<Animator>(true)) animator->SetTrigger("win");
    }
  }
  co_await Seconds(kWinnerScreen);
  Room::LeaveRoom();
  SceneManager::LoadScene("MainScene");
}

}  // namespace scramble
