#include "bots/BotSteering.h"

#include "platform/app.h"

#include <cmath>

namespace scramble::bots {

namespace {
constexpr float kStuckSeconds = 1.0f;   // no progress for this long: jump
constexpr float kGiveUpSeconds = 3.0f;  // and for this long: sidestep
constexpr float kProgressStep = 0.3f;   // units closer that count as progress
constexpr float kJumpHold = 0.25f;      // seconds the jump key stays held

float Horizontal(const Vector3& v) { return std::sqrt(v.x * v.x + v.z * v.z); }
Vector3 Flat(const Vector3& v) { return Vector3(v.x, 0, v.z); }
}  // namespace

BotSkill BotSkill::Draw() {
  BotSkill s;
  s.speed = Random::Range(0.8f, 1.0f);
  s.reaction = Random::Range(0.05f, 0.3f);
  s.mistakesPerMinute = Random::Range(0.0f, 6.0f);
  s.jumpLead = Random::Range(0.3f, 1.0f);
  return s;
}

BotSkill BotSkill::AtLevel(const BotSkill& drawn, Level level) {
  BotSkill s = drawn;
  switch (level) {
    case Level::Normal: break;
    case Level::Easy:
      // Slower on the stick, later to react, often off the line or unsure, and blind to
      // half of what swings at it: a new player keeps up and wins places.
      s.speed = 0.72f + (drawn.speed - 0.8f) * 0.5f;
      s.reaction = drawn.reaction + 0.3f;
      s.mistakesPerMinute = drawn.mistakesPerMinute + 4.0f;
      s.hesitationsPerMinute = 6;
      s.obstacleAwareness = 0.4f;
      break;
    case Level::Hard:
      s.speed = 1;
      s.reaction = 0.05f + (drawn.reaction - 0.05f) * 0.3f;
      s.mistakesPerMinute = drawn.mistakesPerMinute * 0.25f;
      s.jumpLead = 0.6f;
      break;
  }
  return s;
}

std::optional<BotSkill::Level> BotSkill::ParseLevel(std::string_view text) {
  if (text == "easy") return Level::Easy;
  if (text == "normal") return Level::Normal;
  if (text == "hard") return Level::Hard;
  return std::nullopt;
}

const char* BotSkill::LevelName(Level level) {
  switch (level) {
    case Level::Easy: return "easy";
    case Level::Normal: return "normal";
    case Level::Hard: return "hard";
  }
  return "normal";
}

void BotSteering::Restart() {
  next_ = 0;
  bestDistance_ = 1e9f;
  hasWanderTarget_ = false;
}

BotCommand BotSteering::AxesFor(const Vector3& worldDirection, float cameraYaw, float speed) {
  Vector3 flat = Flat(worldDirection);
  float length = Horizontal(flat);
  if (length < 1e-4f) return {};
  flat /= length;
  const float yaw = cameraYaw * kDeg2Rad;
  const Vector3 forward(std::sin(yaw), 0, std::cos(yaw));
  const Vector3 right(std::cos(yaw), 0, -std::sin(yaw));
  BotCommand c;
  c.horizontal = Clamp(Dot(flat, right) * speed, -1.0f, 1.0f);
  c.vertical = Clamp(Dot(flat, forward) * speed, -1.0f, 1.0f);
  return c;
}

Vector3 BotSteering::RaceTarget(const BotSense& sense, const Route& route, bool& jumpHere) {
  jumpHere = false;
  const int count = static_cast<int>(route.points.size());
  // A point counts as passed when reached, or when the bot is already nearer the one after it
  // (a respawn at a checkpoint, or a corner cut).
  while (next_ < count) {
    const RoutePoint& p = route.points[next_];
    const float d = Horizontal(p.position - sense.position);
    // A jump point is reached at the bot's own take-off distance, and only on the ground: it
    // jumps there and heads on.
    const bool reached = p.jump ? d <= skill_.jumpLead && sense.grounded : d <= p.radius;
    bool passed = reached;
    if (!passed && next_ + 1 < count) {
      const RoutePoint& q = route.points[next_ + 1];
      passed = Horizontal(q.position - sense.position) < Horizontal(q.position - p.position) &&
               std::abs(sense.position.y - p.position.y) < 2.0f;
    }
    if (!passed) break;
    if (reached && p.jump) jumpHere = true;
    ++next_;
    bestDistance_ = 1e9f;
    lastProgress_ = sense.time;
  }
  if (next_ >= count) {
    // Past the last point: keep running the way the route ended.
    if (count >= 2) return sense.position + (route.points[count - 1].position - route.points[count - 2].position);
    return count == 1 ? route.points[0].position : sense.position;
  }
  return route.points[next_].position;
}

Vector3 BotSteering::SurvivalTarget(const BotSense& sense, const Route& route) {
  const float fromCentre = Horizontal(sense.position - route.safeCentre);
  if (fromCentre > route.safeRadius * 0.8f) {
    hasWanderTarget_ = false;
    return route.safeCentre;  // too near the edge: back to the middle
  }
  if (!hasWanderTarget_ || Horizontal(wanderTarget_ - sense.position) < 1.0f) {
    // Keep moving (standing still is idling, and floors give way under idlers): a new spot
    // well inside the safe area.
    const float angle = Random::Range(0.0f, 360.0f) * kDeg2Rad;
    const float r = Random::Range(0.0f, route.safeRadius * 0.6f);
    wanderTarget_ = route.safeCentre + Vector3(std::cos(angle) * r, 0, std::sin(angle) * r);
    hasWanderTarget_ = true;
    bestDistance_ = 1e9f;
    lastProgress_ = sense.time;
  }
  return wanderTarget_;
}

BotCommand BotSteering::Think(const BotSense& sense, const Route& route) {
  if (sense.time < nextLook_) {
    // Between looks the stick stays as it was, but the bot watches for its take-off point
    // every frame, as a player eyeing the edge does.
    BotCommand held = last_;
    if (!route.survival && !route.points.empty()) {
      bool jumpHere = false;
      RaceTarget(sense, route, jumpHere);
      if (jumpHere && sense.time >= jumpUntil_) jumpUntil_ = sense.time + kJumpHold;
    }
    held.jump = sense.time < jumpUntil_;
    return held;
  }
  nextLook_ = sense.time + skill_.reaction;

  bool jumpHere = false;
  const Vector3 target = route.survival || route.points.empty() ? SurvivalTarget(sense, route)
                                                                 : RaceTarget(sense, route, jumpHere);
  Vector3 direction = target - sense.position;

  // Progress watch.
  const float distance = Horizontal(direction);
  if (distance < bestDistance_ - kProgressStep) {
    bestDistance_ = distance;
    lastProgress_ = sense.time;
  }
  const float stuckFor = sense.time - lastProgress_;
  if (stuckFor > kStuckSeconds && sense.grounded) jumpHere = true;
  if (stuckFor > kGiveUpSeconds && sense.time >= sidestepUntil_) {
    sidestepUntil_ = sense.time + 0.6f;
    offLineAngle_ = Random::value() < 0.5f ? 90.0f : -90.0f;
    lastProgress_ = sense.time;
    bestDistance_ = 1e9f;
  }

  // Mistakes: now and then a moment off the line.
  if (sense.time >= offLineUntil_ && sense.time >= sidestepUntil_ &&
      Random::value() < skill_.mistakesPerMinute / 60.0f * skill_.reaction) {
    offLineUntil_ = sense.time + 0.4f;
    offLineAngle_ = Random::Range(-60.0f, 60.0f);
  }
  if (sense.time < offLineUntil_ || sense.time < sidestepUntil_) {
    direction = AngleAxis(offLineAngle_, vec3::up) * direction;
  }

  BotCommand c = AxesFor(direction, sense.cameraYaw, skill_.speed);
  if (jumpHere && sense.grounded && sense.time >= jumpUntil_) jumpUntil_ = sense.time + kJumpHold;
  c.jump = sense.time < jumpUntil_;
  // Unsure for a moment: the stick let go. Only a bot that hesitates draws for it.
  if (skill_.hesitationsPerMinute > 0 && sense.time >= hesitateUntil_ &&
      Random::value() < skill_.hesitationsPerMinute / 60.0f * skill_.reaction) {
    hesitateUntil_ = sense.time + skill_.hesitationSeconds;
  }
  if (sense.time < hesitateUntil_) c = BotCommand{};
  last_ = c;
  return c;
}

}  // namespace scramble::bots
