#pragma once
/// `BotPlayer`: a bot that plays the game on its world as a player would, through the screens
/// and the touch controls only.
///
/// In the lobby it types its nickname into the nickname panel when asked and presses the
/// find-match button; in a round it steers the local avatar (the one object with a walker
/// controller) along the map's bot path, jumping where the path says or when it is stuck, and
/// keeping to the safe ground of survival maps. It gives input whenever it can move, so it never
/// trips the idle rule. It lives on an object kept across scene loads, one per world.

#include "bots/BeginnerDriver.h"
#include "bots/BotObstacles.h"
#include "bots/BotChat.h"
#include "bots/BotLobbyChores.h"
#include "bots/BotSteering.h"
#include "bots/MapTactics.h"
#include "platform/engine.h"

#include <optional>
#include <string>

namespace scramble::bots {

class BotPlayer : public Component {
 public:
  /// The nickname it types; 3 to 12 characters.
  std::string nickname = "Bot";
  /// How many matches it looks for; after that it stays in the lobby.
  int matchesToPlay = 1;
  /// Seconds it waits, once the find-match button is there, before pressing it; negative: a
  /// human pause drawn from the world's random numbers. Friends who want one room press one
  /// after the other, so that the first one's room is there for the others to join.
  float findMatchDelay = -1;
  /// Chance that it watches a rewarded video for a new skin before its first match, and that
  /// it then closes the video early. The one who makes the party's room should not dawdle.
  float skinVideoChance = 0.5f;
  float skipVideoChance = 0.25f;
  /// Players of a party of friends (0: no party). The host makes a private room and presses
  /// START once the whole party is in (or two players after `kPartyPatience` seconds); the
  /// others wait for the host's JOIN on the friends screen.
  /// Plays its rounds as the scripted beginner (`BeginnerDriver`) instead of as a bot; the lobby
  /// is the same.
  bool beginner = false;
  /// How well it plays; set before its first frame.
  BotSkill::Level skillLevel = BotSkill::Level::Normal;
  int partySize = 0;
  bool partyHost = false;
  static constexpr float kPartyPatience = 90;
  static constexpr float kPartyGreeting = 4;

  void Awake() override;
  void Start() override;
  void Update() override;
  void OnDisable() override;

  int matchesStarted() const { return matchesStarted_; }
  const BotSkill& skill() const { return steering_->skill(); }
  const BotLobbyChores& chores() const { return chores_; }

 private:
  void InLobby();
  /// The party's way into one room; true while it holds the lobby.
  bool PartyLobby();
  void InRound();
  void LetGo();
  /// A human pause before operating a screen: true once `seconds` have passed since `since`.
  bool Waited(float& since, float seconds);

  std::optional<BotSteering> steering_;
  BeginnerDriver beginner_;
  // Whether it watches the obstacles now (a bot with less than full awareness redraws it
  // every second).
  bool watchingObstacles_ = true;
  float nextWatchDraw_ = -1;
  BotChat chat_;
  std::optional<MapTactics> tactics_;  // floors, doors and fruit of their own
  std::optional<BotObstacles> obstacles_;
  BotLobbyChores chores_;
  bool choresDecided_ = false;
  int matchesStarted_ = 0;
  bool wasInRoom_ = false;
  float findMatchSeen_ = -1;
  float partyRoomSince_ = -1;
  float partyCompleteSince_ = -1;
  float nicknameSeen_ = -1;
  float lastPress_ = -100;
  float pressDelay_ = 1;
  Ref<Object> avatar_;
  Vector3 lastPosition_{};
  bool holdingJump_ = false;
  bool driving_ = false;  // axes or keys are held for an avatar
};

}  // namespace scramble::bots
