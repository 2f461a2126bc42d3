#include "bots/BeginnerDriver.h"

#include <cmath>

namespace scramble::bots {

namespace {
constexpr float kStuckSeconds = 1.5f;   // no progress for this long: jump
constexpr float kProgressStep = 0.3f;   // units closer that count as progress
constexpr float kJumpHold = 0.25f;      // seconds the space bar stays down
constexpr float kJumpReach = 1.0f;      // how near a gap's edge it takes off
constexpr float kTurnKeyDegrees = 25;   // off the camera's line by more: a turn key too
constexpr float kForwardDegrees = 110;  // within this of the camera's line: forward held

float Horizontal(const Vector3& v) { return std::sqrt(v.x * v.x + v.z * v.z); }
}  // namespace

void BeginnerDriver::Restart() {
  next_ = 0;
  bestDistance_ = 1e9f;
}

Vector3 BeginnerDriver::Target(const BotSense& sense, const Route& route, bool& jumpHere) {
  jumpHere = false;
  if (route.survival || route.points.empty()) {
    // Round and round, well inside the safe ground: standing still is idling.
    circleAngle_ += 20.0f * kReaction;
    const float r = route.safeRadius * 0.35f;
    const float a = circleAngle_ * kDeg2Rad;
    return route.safeCentre + Vector3(std::cos(a) * r, 0, std::sin(a) * r);
  }
  const int count = static_cast<int>(route.points.size());
  while (next_ < count) {
    const RoutePoint& p = route.points[next_];
    const float d = Horizontal(p.position - sense.position);
    const bool reached = p.jump ? d <= kJumpReach && sense.grounded : d <= p.radius;
    if (!reached) break;
    if (p.jump) jumpHere = true;
    ++next_;
    bestDistance_ = 1e9f;
    lastProgress_ = sense.time;
  }
  if (next_ >= count) {
    if (count >= 2) return sense.position + (route.points[count - 1].position - route.points[count - 2].position);
    return count == 1 ? route.points[0].position : sense.position;
  }
  return route.points[next_].position;
}

BotCommand BeginnerDriver::Think(const BotSense& sense, const Route& route) {
  if (sense.time < nextLook_) {
    BotCommand held = last_;
    held.jump = sense.time < jumpUntil_;
    return held;
  }
  nextLook_ = sense.time + kReaction;

  bool jumpHere = false;
  const Vector3 target = Target(sense, route, jumpHere);
  const Vector3 to = target - sense.position;
  const float distance = Horizontal(to);
  if (distance < bestDistance_ - kProgressStep) {
    bestDistance_ = distance;
    lastProgress_ = sense.time;
  }
  if (sense.time - lastProgress_ > kStuckSeconds && sense.grounded) {
    jumpHere = true;
    lastProgress_ = sense.time;
  }

  BotCommand c;
  if (distance > 1e-3f) {
    // The target's bearing from the camera's line, degrees, right positive.
    const float bearing = std::atan2(to.x, to.z) * kRad2Deg - sense.cameraYaw;
    const float wrapped = std::remainder(bearing, 360.0f);
    c.vertical = std::abs(wrapped) < kForwardDegrees ? 1.0f : -1.0f;
    if (wrapped > kTurnKeyDegrees) c.horizontal = 1;
    if (wrapped < -kTurnKeyDegrees) c.horizontal = -1;
  }
  if (jumpHere && sense.grounded && sense.time >= jumpUntil_) jumpUntil_ = sense.time + kJumpHold;
  c.jump = sense.time < jumpUntil_;
  last_ = c;
  return c;
}

}  // namespace scramble::bots
