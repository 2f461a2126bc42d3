#pragma once
/// How a bot player gets past the moving obstacles of a course, as a player watching them would:
/// it sees where the sweeping arms and the pendulum balls are and how they move, and reckons
/// where they will be in the next second.
///
///   - An arm low enough to jump, about to sweep through it: it jumps, at its own timing (some
///     bots jump too early or too late, and now and then one does not see it coming).
///   - A ball (or an arm too high to jump) about to cross the way it runs: it stops and lets it
///     pass, unless standing where it is would be hit as well.
///   - Close to what an arm turns about, where it passes too slowly to be jumped: it moves out to
///     where the arm is quick.
///   - Knocked away by a push: while in the air it steers back to the course (the nearest route
///     point, or the safe middle of a survival map) and, once down, picks up its route again.
///
/// It adjusts the command that the route steering gave; it reads the game, never changes it.

#include "bots/BotSteering.h"
#include "platform/engine.h"

#include <optional>
#include <vector>

namespace scramble::bots {

struct ObstacleSkill {
  float jumpTiming = 0.2f;  ///< seconds before an arm arrives that it jumps
  float missChance = 0.05f; ///< chance of not seeing an arm or ball coming, per approach

  /// A skill drawn from the current world's random numbers.
  static ObstacleSkill Draw();
};

/// A moving hazard as a bot reckons it at some moment: a rounded segment from `a` to `b` of
/// `radius`, between heights `bottom` and `top`.
struct HazardShape {
  Vector3 a{}, b{};
  float radius = 0.5f;
  float bottom = 0, top = 0;
  /// A sweeping arm: what it turns about and how fast (radians per second, about +Y).
  bool arm = false;
  Vector3 pivot{};
  float turnRate = 0;
};

class BotObstacles {
 public:
  BotObstacles() = default;
  explicit BotObstacles(ObstacleSkill skill) : skill_(skill) {}

  /// Adjusts `command` (from the route steering) for the obstacles around the avatar.
  void Adjust(BotCommand& command, const BotSense& sense, const Route& route, const Vector3& momentum);

  /// Where the sweepers and pendulums of the scene will be `seconds` from now.
  static std::vector<HazardShape> Forecast(float seconds);

  /// True when the avatar was knocked away and has not landed yet; the route starts over on
  /// landing (the caller restarts it when this turns false).
  bool recovering() const { return recovering_; }
  /// The skill; drawn from the world's random numbers on the first course with obstacles, so
  /// that maps without them play exactly as before.
  const std::optional<ObstacleSkill>& skill() const { return skill_; }

 private:
  std::optional<ObstacleSkill> skill_;
  bool recovering_ = false;
  float waitUntil_ = -1;
  float jumpUntil_ = -1;
  float blindUntil_ = -1;   // a moment of not watching
  float nextBlindRoll_ = 0;
};

}  // namespace scramble::bots
