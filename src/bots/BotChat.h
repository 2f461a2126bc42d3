#pragma once
/// `BotChat`: the chatting of a bot, through the chat panel as a player does it: Return opens
/// the field, the line is typed, Return sends it. A bot greets the room a moment after entering
/// it and says a line a few seconds into each results scene. The moments and the lines follow
/// from the bot's join number and the scene it is in, not from the world's random numbers, so
/// chatting leaves the rest of the bot's play (and of the match) as it would be without it.

#include <string>

namespace scramble::bots {

class BotChat {
 public:
  /// Once per frame, with the bot's world current.
  void Update();

  int linesSent() const { return linesSent_; }

 private:
  enum class Step { Waiting, Opening, Sending };

  /// The line to say in the current scene, "" for none (said already, or nowhere to say it).
  std::string LineForNow();
  void Reset();

  std::string scene_;
  int sceneVisits_ = 0;
  int saidInVisit_ = -1;
  int greetedJoin_ = 0;  // the join number of the room last greeted
  float enteredAt_ = 0;
  float nextTry_ = -1;
  float openedAt_ = 0;
  Step step_ = Step::Waiting;
  int linesSent_ = 0;
};

}  // namespace scramble::bots
