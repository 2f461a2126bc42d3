#pragma once
/// `BeginnerDriver`: a new player at the keyboard, scripted. It is the yardstick for how bots
/// play against a person: it holds keys only (forward, left, right, jump: each axis at -1, 0 or
/// 1, as the keyboard gives them), never turns the camera, looks at the situation every 250 ms,
/// and heads for the next point of the map's route without looking ahead at obstacles. It
/// jumps where the route shows a gap and when it has stopped getting anywhere. On a survival
/// map it walks a slow circle round the middle of the safe ground.
///
/// Keep it as it is: figures measured against it compare only while it stays the same.

#include "bots/BotSteering.h"

namespace scramble::bots {

class BeginnerDriver {
 public:
  static constexpr float kReaction = 0.25f;

  BotCommand Think(const BotSense& sense, const Route& route);
  /// Starts over at the first route point (after a respawn or a new round).
  void Restart();

 private:
  Vector3 Target(const BotSense& sense, const Route& route, bool& jumpHere);

  BotCommand last_{};
  float nextLook_ = -1;
  int next_ = 0;
  float bestDistance_ = 1e9f;
  float lastProgress_ = 0;
  float jumpUntil_ = -1;
  float circleAngle_ = 0;
};

}  // namespace scramble::bots
