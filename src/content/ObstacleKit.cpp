/*
 * Assembles obstacles as small object trees: shapes and colliders first, then the component that
 * drives them or reacts to players, which most builders return so that a map can tune it further.
 * Arms and balls hang at an offset from a kinematic pivot, so turning the pivot carries them
 * round. Colliders are sized in the local units of their object, and its scale turns these into
 * real sizes.
 */
#include "content/ObstacleKit.h"

#include "content/RemoveAfter.h"
#include "obstacles/ObjectHitPlayer.h"
#include "platform/physics.h"
#include "platform/rendering.h"

namespace scramble::content {

namespace {
Material Paint(std::string name, const Color& color, std::string texture = "") {
  Material m;
  m.name = std::move(name);
  m.color = color;
  m.mainTexture = std::move(texture);
  return m;
}

// A kinematic body is moved by code, not by gravity or contacts, so an obstacle keeps its course
// when players run into it.
void Kinematic(Object& o) { o.AddComponent<Rigidbody>().SetKinematic(true); }
}  // namespace

// The template is built on the first call and reused by later ones. Removal at 0.5 seconds comes
// after the 0.3 second burst has ended.
Template BumperSpark() {
  static const Template spark("BumperSpark", [](Object& root) {
    auto& burst = root.AddComponent<ParticleSystem>();
    burst.duration = 0.3f;
    burst.playOnAwake = true;
    root.AddComponent<RemoveAfter>().seconds = 0.5f;
  });
  return spark;
}

Object& MovingBox(Object& parent, std::string name, const Vector3& center, const Vector3& size, const Color& color,
                  const Vector3& euler) {
  Object& box = SolidBox(parent, std::move(name), center, size, color, euler);
  Kinematic(box);
  return box;
}

BounceCube& Bumper(Object& parent, std::string name, const Vector3& center, const Vector3& size,
                   const Vector3& fixedDir, float force) {
  Object& pillar = SolidBox(parent, std::move(name), center, size, colors::kBumper);
  auto& cube = pillar.AddComponent<BounceCube>();
  cube.particle = BumperSpark();
  cube.fixedDir = fixedDir;
  cube.force = force;
  return cube;
}

// The ball is a trigger, so it does not block players physically; the response is left to
// BouncePart. Radius 0.5 scaled by the diameter fits the mesh: 1.6 gives 0.8.
BouncePart& Bouncer(Object& parent, std::string name, const Vector3& center, float diameter) {
  Object& ball = Object::Create(std::move(name), &parent);
  ball.SetLocalPosition(center);
  ball.SetLocalScale(Vector3(diameter));
  ball.AddComponent<MeshRenderer>(MeshShape::Sphere, Paint("Bouncer", colors::kBumper));
  auto& volume = ball.AddComponent<SphereCollider>();
  volume.SetRadius(0.5f);
  volume.SetTrigger(true);
  return ball.AddComponent<BouncePart>();
}

// Has no collider, so it is purely visual and cannot carry a player. The y of `size` becomes the
// depth along z.
Object& Decal(Object& parent, std::string name, const Vector3& center, const Vector2& size, const Color& color,
              std::string texture) {
  Object& plate = Object::Create(std::move(name), &parent);
  plate.SetLocalPosition(center);
  plate.SetLocalScale(Vector3(size.x, 0.02f, size.y));
  plate.AddComponent<MeshRenderer>(MeshShape::Box, Paint("Decal", color, std::move(texture)));
  return plate;
}

PropelerObstacle& Sweeper(Object& parent, std::string name, const Vector3& pivot, float length, float lift,
                          float thickness, float degreesPerSecond, const Vector3& kickDir, float yaw) {
  Object& hub = Object::Create(std::move(name), &parent);
  hub.SetLocalPosition(pivot);
  hub.SetLocalEulerAngles(Vector3(0, yaw, 0));
  Kinematic(hub);
  // The arm kicks and does not shove: before the round starts (kicks need the player's
  // controls) it passes through the avatars waiting on the ground it sweeps.
  Object& arm = Object::Create("Arm", &hub);
  // Half the length outwards puts the arm's inner end on the pivot, and `lift` is the clearance
  // below it. With length 12, lift 0.1 and thickness 0.6 the centre is at (6, 0.4), so the arm
  // reaches out to 12 and spans heights 0.1 to 0.7.
  arm.SetLocalPosition(Vector3(length * 0.5f, lift + thickness * 0.5f, 0));
  arm.SetLocalScale(Vector3(length, thickness, 0.4f));
  arm.AddComponent<MeshRenderer>(MeshShape::Box, Paint("Sweeper", colors::kHazard));
  auto& volume = arm.AddComponent<BoxCollider>();
  // Twice the arm's 0.4 depth: the trigger extends 0.2 beyond the visible arm on both its leading
  // and trailing sides.
  volume.SetSize(Vector3(1, 1, 2));
  volume.SetTrigger(true);
  auto& propeller = hub.AddComponent<PropelerObstacle>();
  propeller.tr = &hub;
  propeller.rotateDir = Vector3(0, degreesPerSecond, 0);
  propeller.kickDir = kickDir;
  return propeller;
}

BallsRotating& Pendulums(Object& parent, std::string name, const std::vector<Vector3>& pivots, float rope,
                         float ballDiameter, const std::vector<float>& phases, bool knockAlongX) {
  Object& row = Object::Create(std::move(name), &parent);
  for (std::size_t i = 0; i < pivots.size(); ++i) {
    Object& pivot = Object::Create("Pivot" + std::to_string(i), &row);
    pivot.SetLocalPosition(pivots[i]);
    Kinematic(pivot);
    Object& ropeLine = Object::Create("Rope", &pivot);
    ropeLine.SetLocalPosition(Vector3(0, -rope * 0.5f, 0));
    // The cylinder mesh is 2 high at scale 1, so half the rope length as scale gives the full
    // length.
    ropeLine.SetLocalScale(Vector3(0.15f, rope * 0.5f, 0.15f));
    ropeLine.AddComponent<MeshRenderer>(MeshShape::Cylinder, Paint("Rope", colors::kBelt));
    Object& ball = Object::Create("Ball", &pivot);
    // The ball's centre hangs a full rope below the pivot. A pivot at 8.2 with rope 7 and diameter
    // 1.6 leaves 8.2 - 7 - 0.8 = 0.4 under the ball at its lowest.
    ball.SetLocalPosition(Vector3(0, -rope, 0));
    ball.SetLocalScale(Vector3(ballDiameter));
    ball.AddComponent<MeshRenderer>(MeshShape::Sphere, Paint("Ball", colors::kHazard));
    ball.AddComponent<SphereCollider>().SetRadius(0.5f);
    // The knock comes just before the ball would shove.
    Object& reach = Object::Create("Reach", &ball);
    auto& volume = reach.AddComponent<SphereCollider>();
    // Inherits the ball's scale, so it must exceed the solid 0.5 to be touched first: at diameter
    // 1.6 it reaches 0.99 against 0.8.
    volume.SetRadius(0.62f);
    volume.SetTrigger(true);
    reach.AddComponent<ObjectHitPlayer>().xAxis = knockAlongX;
  }
  auto& balls = row.AddComponent<BallsRotating>();
  balls.ballProgress = phases;
  return balls;
}

MovingCirclePlatform& TurningDisc(Object& parent, std::string name, const Vector3& centre, float radius, float top,
                                  float degreesPerSecond) {
  constexpr float kThickness = 0.5f;
  Object& disc = Object::Create(std::move(name), &parent);
  // `top` alone sets the height and `centre.y` is ignored. A top of 5 puts the centre at 4.75.
  disc.SetLocalPosition(Vector3(centre.x, top - kThickness * 0.5f, centre.z));
  disc.SetLocalScale(Vector3(radius * 2, kThickness * 0.5f, radius * 2));
  disc.AddComponent<MeshRenderer>(MeshShape::Cylinder, Paint("Disc", colors::kArena, "Stripes"));
  auto& cylinder = disc.AddComponent<CylinderCollider>();
  cylinder.SetRadius(0.5f);
  cylinder.SetHeight(2);
  Kinematic(disc);
  auto& propeller = disc.AddComponent<PropelerObstacle>();
  propeller.tr = &disc;
  propeller.rotateDir = Vector3(0, degreesPerSecond, 0);
  // Two components share the disc: the propeller turns it, while the carrier gets the same radius
  // as the collider, so both end at the rim.
  auto& carrier = disc.AddComponent<MovingCirclePlatform>();
  carrier.radiusMin = 0.3f;
  carrier.radiusMax = radius;
  return carrier;
}

SlideUp& ConveyorRamp(Object& parent, std::string name, const Vector3& fromTop, const Vector3& toTop, float width,
                      float speed) {
  Object& ramp = Ramp(parent, std::move(name), fromTop, toTop, width, colors::kBelt);
  ramp.GetComponent<MeshRenderer>()->material().mainTexture = "Conveyor";
  // The belt's volume rides on the ramp, a body's height above its surface (the ramp is scaled
  // by its size, so local units here are shares of it).
  Object& belt = Object::Create("Belt", &ramp);
  const Vector3 size = ramp.localScale();
  // The ramp's surface is at local 0.5, and 1 / size.y is one real unit. If the ramp were 0.5
  // thick, the centre would be 2.5 and the height 4, covering 0 to 2 units above the surface.
  belt.SetLocalPosition(Vector3(0, 0.5f + 1.0f / size.y, 0));
  auto& volume = belt.AddComponent<BoxCollider>();
  volume.SetSize(Vector3(1, 2.0f / size.y, 1));
  volume.SetTrigger(true);
  auto& slide = belt.AddComponent<SlideUp>();
  slide.speed = speed;
  return slide;
}

}  // namespace scramble::content
