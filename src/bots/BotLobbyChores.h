#pragma once
/// `BotLobbyChores`: what a bot does in the lobby besides finding a match, as a player would:
/// it answers the privacy and rating prompts of a first launch, closes interstitials, and some
/// bots browse the shop to a locked skin and watch the rewarded video that unlocks it before
/// their first match (some of those close the video early and get nothing).
///
/// Everything goes through the screens (buttons by object name) and the advert's own close
/// control; decisions come from the world's random numbers, so a match stays the same for its
/// seed. Human pauses separate the actions.

#include <string>

namespace scramble::bots {

class BotLobbyChores {
 public:
  /// Draws the bot's habits: whether it wants a new skin (`videoChance`), and whether it will
  /// close the video early (`skipChance` of those who watch).
  void Decide(const std::string& nickname, float videoChance, float skipChance);

  /// One lobby frame. True while a prompt or an advert holds the screen or the bot is busy in
  /// the shop: the bot operates nothing else then. `beforeFirstMatch`: the shop errand is for
  /// the first match only.
  bool Busy(bool beforeFirstMatch);

  bool wantsSkin() const { return wantsSkin_; }
  bool watchedVideo() const { return videoRequested_; }

 private:
  /// True once a pause has passed since this situation was first seen; a new situation
  /// (`what`) starts a new pause.
  bool After(const std::string& what, float minSeconds, float maxSeconds);
  bool ShopErrand();

  unsigned personality_ = 0;  // the bot's habits with prompts, from its nickname
  bool wantsSkin_ = false;
  bool skipsVideo_ = false;
  bool videoRequested_ = false;
  int browses_ = 0;
  std::string situation_;
  float readyAt_ = 0;
};

}  // namespace scramble::bots
