#pragma once
/// `GameModeHandler`: the rules of the round played on a map. One sits on the root of every map
/// template ("GameModes/GameMode<N>").
///
/// Created with the map on every peer (by `GameNetManager::LoadMap`), it sets the number of
/// places from the player count at match start ("NumOfPlayers") and the round ("GameModeOrder"),
/// runs the round timer after a 10 s grace, writes the qualification count and the time left
/// into the HUD, ends the round (time up, no place left, or no avatar left once one has
/// registered), gives the local player the outcome, and 5 s after the end lets the master client
/// move everybody to the results scene. The map root outlives the round scene just long enough
/// to hand the round's `Character` records to the results scene, then destroys itself.
///
/// Race rounds (`survivalMode` false): the first `totalToQualify` finishers qualify; finishes
/// come from the avatar's death handler, which decrements `playersToQualify` in the server's
/// relay order. Survival rounds: every player whose avatar still exists at the end qualifies.

#include "match/Character.h"
#include "platform/engine.h"
#include "platform/ui.h"

#include <string>
#include <vector>

namespace scramble {

class GameNetManager;

class GameModeHandler : public Component {
 public:
  // --- editor values -----------------------------------------------------------------------
  float timeToCompleteLevel = 60;  ///< round time, seconds; counts down during the round
  bool isOnlyOneLife = false;      ///< a fall eliminates instead of respawning
  bool survivalMode = false;       ///< survival round instead of race
  float minYForPlayerDeath = -25;  ///< death height
  std::string MapName;
  std::string MapType = "Race";    ///< "Survival" keeps the map out of the last round
  std::string MapDesc;
  Sprite MapImage;
  std::vector<Ref<Object>> spawnPoints;  ///< the map's spawn points, one per player slot

  // --- round state -------------------------------------------------------------------------
  int playersToQualify = 5;  ///< places still open; replaced at creation, decremented per finish
  float tSinceLoad = 0;      ///< seconds since the map was created, counted up to 10
  /// The current round is over (one value for all maps of a world).
  static inline PerWorld<bool> roundEnded;
  Ref<GameNetManager> gameNetManager;  ///< gives the local avatar
  std::vector<Character> characters;   ///< the round's players, in order of registration
  std::vector<PlayerHandle> placedFinishers;  ///< race finishes that took a place, in relay order
  /// Their avatars, same order. The spectator camera watches this list and drops dead entries
  /// from it in place.
  std::vector<Ref<Object>> playersGO;
  bool firstSpawned = false;  ///< at least one avatar has registered
  Ref<Text> qualifiedEliminatedTxt;
  Ref<Text> numQualifiedTxt;
  Ref<Text> timeLeftTxt;
  int totalToQualify = 0;  ///< places at the start of the round
  int playersAlive = 0;    ///< avatars present in the scene, recounted every frame
  bool survived = false;   ///< the local survivor's end-of-round step is done
  bool elimSceneReady = false;  ///< the 5 s after the end are over

  /// Places of a round: `numOfPlayers` at match start, `roundIndex` 0..4 ("GameModeOrder").
  /// The last round has one place whatever the count.
  static int PlacesFor(int numOfPlayers, int roundIndex);
  /// The timer text for a remaining time: "mm:ss" of the whole seconds, never below 00:00.
  static std::string FormatTimeLeft(float seconds);

  void Awake() override;
  void Start() override;
  void Update() override;
  void OnDestroy() override;

  /// Records a player and its avatar (called through `GameNetManager` for every avatar on every
  /// peer). An avatar already destroyed is not recorded but still counts for `firstSpawned`.
  void RegisterPlayer(PlayerHandle p, Object* pGO);
  /// Ends the round; the results scene follows 5 s later. Idempotent.
  void RoundEnded();
  /// Scheduled by name 5 s after the end.
  void ElimScene();
  /// A finish announced by `player`'s avatar, in the server's relay order (before the count
  /// of places is decreased for it): it takes a place while one is open.
  void RecordFinish(PlayerHandle player);
  /// Fixes who is out in every record, as the room reads now. Called where the master's
  /// "EliminatedScene" is delivered, the same point of the server's order on every peer. In a
  /// race only the finishes that took a place qualify, as every peer counted them: a late
  /// finisher is out here even if its own "elim" has not arrived yet (its peer lagged). A local
  /// player settled out without "elim" (it was inactive then, or finished too late) sets its
  /// "elim".
  void SettleOutcome();
  /// The map was created `seconds` after the moment agreed for it (a peer that heard of the
  /// load late): the grace period and the round timer count from that moment instead.
  void CatchUp(float seconds);

  const MethodTable* Methods() const override;

 private:
  void UpdateCount();
  /// The HUD's timer and count labels; each text is formatted again only when its numbers
  /// change.
  void ShowTimeLeft();
  void ShowCount(int count, int of);
  void ApplyLocalOutcome();
  void OnActiveSceneChanged();

  long long shownSeconds_ = 0;
  std::string shownTime_;
  int shownCount_ = 0;
  int shownOf_ = 0;
  std::string shownCountText_;
};

}  // namespace scramble
