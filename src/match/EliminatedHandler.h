#pragma once
/// `EliminatedHandler`: the results scene. It advances the round counter, receives the round's
/// player records from the round rules, reveals on a row of cubes who qualified and who is out,
/// keeps the master client role with a player still in the match, and then starts the next
/// round or ends the match; with exactly one qualified player it shows the winner screen
/// instead (no cubes, nobody else on stage) and returns everybody to the lobby.
///
/// The records come settled (`Character::Settle`, where the master's "EliminatedScene" fell in
/// the server's order); the reveal and the winner watch read that outcome, and a player who
/// leaves the room meanwhile.

#include "match/Character.h"
#include "platform/audio.h"
#include "platform/engine.h"
#include "platform/rendering.h"
#include "platform/ui.h"

#include <string>
#include <vector>

namespace scramble {

class EliminatedHandler : public Component {
 public:
  // --- editor values ---------------------------------------------------------------------
  Ref<AudioSource> aSource;              ///< played as each player is placed; may be absent
  Ref<Text> remainingTxt;                ///< "<n> LEFT!"
  std::vector<Ref<Object>> spawnCubes;   ///< one per slot; first child carries the smoke
  Template charTemplate;                 ///< holder placed on a cube: a name text, then the model
  Color colSuccess{0, 1, 0, 1};
  Color colFail{1, 0, 0, 1};
  std::vector<std::string> resourceFolderSkinNames;  ///< skin model names by skin id
  Ref<Object> eliminatedScene;           ///< root of the results screen
  Ref<Object> winnerScene;               ///< root of the winner screen
  Ref<Text> winnerName;

  // --- state -------------------------------------------------------------------------------
  Ref<AudioSource> smokeSFXSource;       ///< this object's own sound source
  std::vector<Character> characters;     ///< the round's players; on the winner path the winner
  std::vector<Character> winners;        ///< the qualified ones, in the same order
  int currentWinnerId = 0;               ///< the qualified player the winner watch looked at last
  bool onWinner = false;
  bool revealed = false;  ///< the reveal has shown every record's outcome
  std::vector<Ref<Object>> spawnedPlayers;  ///< the skin model made for each record, by position

  static inline PerWorld<Ref<EliminatedHandler>> instance;

  void Awake() override;
  void Update() override;

  /// The round rules hand over the round's records when this scene becomes active.
  void OnPlayers(const std::vector<Character>& p);

  Routine DisplayEliminated();
  Routine OnWinner();

 private:
  /// The holder made for each record (the model's parent), by position.
  std::vector<Ref<Object>> holders_;
  Object* SpawnSkin(int skinId, Object& parent);
};

}  // namespace scramble
