#include "bots/BotObstacles.h"

#include "obstacles/AddPlayerMomentum.h"
#include "obstacles/BallsRotating.h"
#include "obstacles/BounceCube.h"
#include "obstacles/BouncePart.h"
#include "obstacles/ObjectHitPlayer.h"
#include "obstacles/PropelerObstacle.h"
#include "platform/app.h"
#include "platform/physics.h"

#include <algorithm>
#include <cmath>

namespace scramble::bots {

namespace {
constexpr float kBodyRadius = 0.5f;
constexpr float kBodyHeight = 2.0f;
constexpr float kMargin = 0.35f;      // how near a hazard may come before it counts as a hit
constexpr float kJumpable = 1.0f;     // a hazard whose top is this low over the feet is jumped
constexpr float kHorizon = 0.9f;      // seconds looked ahead
constexpr float kStep = 0.06f;        // seconds between looks ahead
constexpr float kPushed = 5.0f;       // horizontal momentum that means a knock, units/s
constexpr float kPendulumRate = BallsRotating::kRate;
constexpr float kQuickArm = 4.0f;     // an arm this fast where it meets the bot is jumped, units/s

Vector3 Flat(const Vector3& v) { return Vector3(v.x, 0, v.z); }

float SegmentDistance(const Vector3& p, const Vector3& a, const Vector3& b) {
  const Vector3 ab = Flat(b - a), ap = Flat(p - a);
  const float len2 = Dot(ab, ab);
  const float t = len2 > 1e-8f ? Clamp01(Dot(ap, ab) / len2) : 0.0f;
  return Magnitude(ap - ab * t);
}

// The phase of a pendulum `seconds` on, bouncing between -1 and 1.
float PhaseAfter(float phase, int dir, float seconds) {
  float p = phase + static_cast<float>(dir) * kPendulumRate * seconds;
  for (int i = 0; i < 4 && (p > 1 || p < -1); ++i) p = p > 1 ? 2 - p : -2 - p;
  return Clamp(p, -1.0f, 1.0f);
}

/// The scene's sweepers and pendulums, read once for all the moments of one look ahead: nothing
/// moves or changes between them, so all that differs from moment to moment is the turn of each
/// arm about its hub and the swing of each ball about its pivot.
struct HazardParts {
  /// One trigger box of a sweeping arm as it is now, along its longer horizontal side.
  struct ArmPiece {
    Vector3 centre;
    Vector3 axis;
    float length;
    float radius;
    float bottom;
    float top;
  };
  struct Arm {
    const PropelerObstacle* propeller;
    Vector3 pivot;
    std::vector<ArmPiece> pieces;
  };
  /// A pendulum ball: the largest sphere about its pivot, in the pivot's frame.
  struct Ball {
    float progress;
    int dir;
    Vector3 pivot;
    Vector3 local;
    float radius;
  };
  std::vector<Arm> arms;
  std::vector<Ball> balls;
};

HazardParts GatherHazards() {
  HazardParts parts;
  for (const PropelerObstacle* p : FindObjectsOfType<PropelerObstacle>()) {
    const Object* hub = p->tr.get();
    if (!hub) continue;
    HazardParts::Arm arm{p, hub->position(), {}};
    for (const BoxCollider* box : hub->GetComponentsInChildren<BoxCollider>()) {
      if (!box->isTrigger()) continue;
      const Object& o = box->object();
      const Vector3 half = box->size() * o.lossyScale() * 0.5f;
      const Vector3 centre = o.TransformPoint(box->center());
      const bool alongX = half.x >= half.z;
      const Vector3 axis = o.rotation() * (alongX ? vec3::right : vec3::forward);
      arm.pieces.push_back({centre, axis, alongX ? half.x : half.z, alongX ? half.z : half.x, centre.y - half.y,
                            centre.y + half.y});
    }
    parts.arms.push_back(std::move(arm));
  }
  for (const BallsRotating* row : FindObjectsOfType<BallsRotating>()) {
    const std::size_t n = std::min(row->ballProgress.size(), row->balls.size());
    for (std::size_t i = 0; i < n; ++i) {
      const Object* pivot = row->balls[i].get();
      if (!pivot) continue;
      float radius = 0;
      Vector3 local{};
      for (const SphereCollider* sphere : pivot->GetComponentsInChildren<SphereCollider>()) {
        const float r = sphere->radius() * sphere->object().lossyScale().x;
        if (r <= radius) continue;
        radius = r;
        local = glm::inverse(pivot->rotation()) * (sphere->object().TransformPoint(sphere->center()) - pivot->position());
      }
      if (radius <= 0) continue;
      parts.balls.push_back({row->ballProgress[i], i < row->ballDir.size() ? row->ballDir[i] : 1, pivot->position(),
                             local, radius});
    }
  }
  return parts;
}

void AddArm(std::vector<HazardShape>& out, const HazardParts::Arm& arm, float seconds) {
  const PropelerObstacle& propeller = *arm.propeller;
  const Quaternion turn = Euler(propeller.rotateDir * seconds);
  const Vector3 pivot = arm.pivot;
  for (const HazardParts::ArmPiece& piece : arm.pieces) {
    HazardShape s;
    s.a = pivot + turn * (piece.centre - piece.axis * piece.length - pivot);
    s.b = pivot + turn * (piece.centre + piece.axis * piece.length - pivot);
    s.radius = piece.radius;
    s.bottom = piece.bottom;
    s.top = piece.top;
    s.arm = true;
    s.pivot = pivot;
    s.turnRate = propeller.rotateDir.y * kDeg2Rad;
    out.push_back(s);
  }
}

void AddBall(std::vector<HazardShape>& out, const HazardParts::Ball& ball, float seconds) {
  const float phase = PhaseAfter(ball.progress, ball.dir, seconds);
  const Quaternion swing = Euler(0, 0, BallsRotating::kMaxAngle * phase);
  HazardShape s;
  s.a = s.b = ball.pivot + swing * ball.local;
  s.radius = ball.radius;
  s.bottom = s.a.y - ball.radius;
  s.top = s.a.y + ball.radius;
  out.push_back(s);
}

// Pieces that push, kick or knock players: the maps without them are left to the route and the
// map's own tactics.
bool CourseHasObstacles() {
  return FindObjectOfType<PropelerObstacle>() || FindObjectOfType<BallsRotating>() || FindObjectOfType<BounceCube>() ||
         FindObjectOfType<BouncePart>() || FindObjectOfType<ObjectHitPlayer>() || FindObjectOfType<AddPlayerMomentum>();
}

struct Hit {
  float time = -1;  // seconds until the first touch; negative: none
  bool jumpable = true;
};

Hit FirstHit(const Vector3& feet, const Vector3& velocity, const std::vector<std::vector<HazardShape>>& frames) {
  for (std::size_t k = 0; k < frames.size(); ++k) {
    const float t = kStep * static_cast<float>(k);
    const Vector3 p = feet + Flat(velocity) * t;
    for (const HazardShape& s : frames[k]) {
      if (s.top < feet.y + 0.3f || s.bottom > feet.y + kBodyHeight) continue;
      if (SegmentDistance(p, s.a, s.b) > s.radius + kBodyRadius + kMargin) continue;
      return {t, s.top - feet.y < kJumpable};
    }
  }
  return {};
}
}  // namespace

ObstacleSkill ObstacleSkill::Draw() {
  ObstacleSkill s;
  s.jumpTiming = Random::Range(0.12f, 0.32f);
  s.missChance = Random::Range(0.0f, 0.12f);
  return s;
}

namespace {
std::vector<HazardShape> ForecastOf(const HazardParts& parts, float seconds) {
  std::vector<HazardShape> out;
  for (const HazardParts::Arm& arm : parts.arms) AddArm(out, arm, seconds);
  for (const HazardParts::Ball& ball : parts.balls) AddBall(out, ball, seconds);
  return out;
}

/// The balls that can come near enough to count for a bot somewhere on the flat segment from
/// `from` to `to` (a ball stays within its offset's length of its pivot). The rest could never
/// pass FirstHit's distance test, so the look ahead leaves them out. The slack keeps the test
/// clear of rounding.
std::vector<HazardParts::Ball> BallsNear(const std::vector<HazardParts::Ball>& balls, const Vector3& from,
                                         const Vector3& to) {
  constexpr float kSlack = 0.5f;
  std::vector<HazardParts::Ball> near;
  for (const HazardParts::Ball& ball : balls) {
    const float reach = Magnitude(ball.local) + ball.radius + kBodyRadius + kMargin + kSlack;
    if (SegmentDistance(ball.pivot, from, to) <= reach) near.push_back(ball);
  }
  return near;
}
}  // namespace

std::vector<HazardShape> BotObstacles::Forecast(float seconds) { return ForecastOf(GatherHazards(), seconds); }

void BotObstacles::Adjust(BotCommand& command, const BotSense& sense, const Route& route, const Vector3& momentum) {

  const float now = sense.time;
  if (!CourseHasObstacles()) return;
  if (!skill_) skill_ = ObstacleSkill::Draw();
  const ObstacleSkill& skill = *skill_;

  // Knocked away: steer back towards the course while in the air.
  if (Magnitude(Flat(momentum)) > kPushed && !sense.grounded) recovering_ = true;
  if (recovering_) {
    if (sense.grounded) {
      recovering_ = false;
    } else {
      Vector3 back = route.safeCentre;
      if (!route.survival && !route.points.empty()) {
        float best = 1e9f;
        for (const RoutePoint& p : route.points) {
          const float d = Magnitude(Flat(p.position - sense.position));
          if (d < best) {
            best = d;
            back = p.position;
          }
        }
      }
      const BotCommand home = BotSteering::AxesFor(back - sense.position, sense.cameraYaw, 1);
      command.horizontal = home.horizontal;
      command.vertical = home.vertical;
      command.jump = false;
      return;
    }
  }

  // Once in a while a bot looks away for a moment.
  if (now >= nextBlindRoll_) {
    nextBlindRoll_ = now + 1.0f;
    if (Random::value() < skill.missChance) blindUntil_ = now + 0.6f;
  }
  if (now < blindUntil_) return;

  HazardParts parts = GatherHazards();
  if (parts.balls.empty() && std::all_of(parts.arms.begin(), parts.arms.end(),
                                         [](const HazardParts::Arm& a) { return a.pieces.empty(); })) {
    return;
  }
  // The arms as they are now, in the order the look ahead lists them.
  std::vector<HazardShape> armsNow;
  for (const HazardParts::Arm& arm : parts.arms) AddArm(armsNow, arm, 0);

  // Where the command takes it: the camera-relative axes back in world axes.
  const float yaw = sense.cameraYaw * kDeg2Rad;
  const Vector3 forward(std::sin(yaw), 0, std::cos(yaw));
  const Vector3 right(std::cos(yaw), 0, -std::sin(yaw));
  constexpr float kRunSpeed = 7;
  Vector3 going = (right * command.horizontal + forward * command.vertical) * kRunSpeed;

  // Near the middle of a sweeping arm it passes too slowly to jump over: out to where it is quick.
  for (const HazardShape& s : armsNow) {
    if (!s.arm || std::abs(s.turnRate) < 1e-3f || s.top - sense.position.y > kJumpable) continue;
    if (s.top < sense.position.y - 0.5f) continue;
    const Vector3 out = Flat(sense.position - s.pivot);
    const float r = Magnitude(out);
    const float reach = std::max(Magnitude(Flat(s.a - s.pivot)), Magnitude(Flat(s.b - s.pivot)));
    if (r > reach || r >= kQuickArm / std::abs(s.turnRate)) continue;
    const Vector3 away = r > 1e-3f ? out / r : vec3::right;
    going = away * kRunSpeed;
    const BotCommand c = BotSteering::AxesFor(away, sense.cameraYaw, 1);
    command.horizontal = c.horizontal;
    command.vertical = c.vertical;
    break;
  }

  // The moments looked at; the bot is somewhere between its feet and where `going` takes it
  // by the last of them.
  int moments = 0;
  for (float t = 0; t <= kHorizon + 1e-4f; t += kStep) ++moments;
  const float last = kStep * static_cast<float>(moments - 1);
  parts.balls = BallsNear(parts.balls, sense.position, sense.position + Flat(going) * last);
  std::vector<std::vector<HazardShape>> frames;
  frames.reserve(static_cast<std::size_t>(moments));
  for (float t = 0; t <= kHorizon + 1e-4f; t += kStep) frames.push_back(ForecastOf(parts, t));

  const Hit ahead = FirstHit(sense.position, going, frames);
  // A jump for the route (a gap, a step, being stuck) waits while an arm is on its way: the bot
  // would come down just as it arrives.
  if (ahead.time >= 0 && ahead.jumpable && ahead.time > skill.jumpTiming) command.jump = false;
  if (ahead.time < 0) {
    if (now < waitUntil_) waitUntil_ = -1;
  } else if (ahead.jumpable) {
    if (sense.grounded && ahead.time <= skill.jumpTiming) jumpUntil_ = now + 0.25f;
  } else {
    const Hit standing = FirstHit(sense.position, vec3::zero, frames);
    if (standing.time < 0 || standing.time > ahead.time + 0.3f) waitUntil_ = now + kStep;
  }
  if (now < waitUntil_) {
    command.horizontal = 0;
    command.vertical = 0;
  }
  if (now < jumpUntil_) command.jump = true;
}

}  // namespace scramble::bots
