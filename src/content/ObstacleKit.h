#pragma once
/// The obstacle pieces that the course maps are laid out from, as an editor's prefabs would be:
/// bumpers, swinging and spinning bars, sweepers, pendulums, the turning disc, conveyor slopes
/// and zones. Positions are local to the map root (which stands at the origin), y up, players
/// run along +Z. Every piece that a script moves stands on a kinematic body, so that the physics
/// pushes what it runs into as it really moves.

#include "content/MapKit.h"
#include "obstacles/BallsRotating.h"
#include "obstacles/BounceCube.h"
#include "obstacles/BouncePart.h"
#include "obstacles/MovingBouncePart.h"
#include "obstacles/MovingCirclePlatform.h"
#include "obstacles/PinkRotating.h"
#include "obstacles/PropelerObstacle.h"
#include "obstacles/RotateObstacle.h"
#include "obstacles/SlideUp.h"
#include "platform/physics.h"

#include <string>
#include <vector>

namespace scramble::content {

namespace colors {
inline constexpr Color kBumper{0.98f, 0.35f, 0.30f, 1};
inline constexpr Color kHazard{0.95f, 0.25f, 0.75f, 1};
inline constexpr Color kSlime{0.45f, 0.90f, 0.30f, 0.8f};
inline constexpr Color kBelt{0.35f, 0.35f, 0.40f, 1};
inline constexpr Color kPad{0.30f, 0.85f, 0.95f, 1};
}  // namespace colors

/// The spark a bumper leaves where it was hit; removes itself.
Template BumperSpark();

/// A solid box on a kinematic body (for pieces a script moves).
Object& MovingBox(Object& parent, std::string name, const Vector3& center, const Vector3& size,
                  const Color& color, const Vector3& euler = vec3::zero);

/// A solid bumper pillar.
BounceCube& Bumper(Object& parent, std::string name, const Vector3& center, const Vector3& size,
                   const Vector3& fixedDir = vec3::zero, float force = 1);

/// A round trigger bumper (a ball of `diameter`) that throws the local avatar over itself.
BouncePart& Bouncer(Object& parent, std::string name, const Vector3& center, float diameter);

/// A trigger zone (no renderer) with a component of type T.
template <class T>
T& Zone(Object& parent, std::string name, const Vector3& center, const Vector3& size) {
  Object& zone = Object::Create(std::move(name), &parent);
  zone.SetLocalPosition(center);
  auto& box = zone.AddComponent<BoxCollider>();
  box.SetSize(size);
  box.SetTrigger(true);
  return zone.AddComponent<T>();
}

/// A flat coloured plate without a collider, to show where a zone is.
Object& Decal(Object& parent, std::string name, const Vector3& center, const Vector2& size, const Color& color,
              std::string texture = "");

/// A sweeper: an arm of `length` from `pivot` along +X (turned by `yaw`), its underside
/// `lift` above the pivot and `thickness` tall, turning at `degreesPerSecond` about Y. The arm
/// is a trigger that kicks avatars with `kickDir` (see `PropelerObstacle`): for an arm turning
/// at a positive rate, (-k, 0, 0) kicks the way it sweeps.
PropelerObstacle& Sweeper(Object& parent, std::string name, const Vector3& pivot, float length, float lift,
                          float thickness, float degreesPerSecond, const Vector3& kickDir, float yaw = 0);

/// A row of pendulum balls hanging from `pivots` on ropes of `rope`, swinging across X with
/// the given phases; each ball knocks the local avatar away from it along X (or Z) and up
/// (`ObjectHitPlayer`).
BallsRotating& Pendulums(Object& parent, std::string name, const std::vector<Vector3>& pivots, float rope,
                         float ballDiameter, const std::vector<float>& phases, bool knockAlongX = true);

/// The turning disc that carries whoever stands on it: top at `top`, turning at
/// `degreesPerSecond` about Y.
MovingCirclePlatform& TurningDisc(Object& parent, std::string name, const Vector3& centre, float radius, float top,
                                  float degreesPerSecond);

/// A conveyor ramp from `fromTop` to `toTop` whose belt slides avatars up it at 9 × `speed`.
SlideUp& ConveyorRamp(Object& parent, std::string name, const Vector3& fromTop, const Vector3& toTop, float width,
                      float speed);

}  // namespace scramble::content
