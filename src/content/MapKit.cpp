/*
 * Holds the shared pieces map builders assemble a round from: boxes and ramps, spawn grid,
 * checkpoint and finish triggers, the round's rules, and two kinds of measurement. RoundRules
 * comes first, because SpawnGrid appends its points to the handler that it returns.
 * Crowd-dependent values start from the stored player count and round index, which ForCrowd turns
 * into a blend between two settings. KillHeightOf reads the colliders already under the root, so
 * it only accounts for geometry built before the call.
 */
#include "content/MapKit.h"

#include "avatar/Checkpoint.h"
#include "avatar/RaceEnd.h"
#include "platform/physics.h"
#include "platform/prefs.h"
#include "platform/rendering.h"

#include <algorithm>
#include <limits>

namespace scramble::content {

namespace {
constexpr float kRampThickness = 0.5f;
}

// With no stored player count it assumes 30. The first round takes everyone; later rounds take the
// places left by the round before, capped at the player count.
int ExpectedRoundPlayers() {
  const int players = PlayerPrefs::GetInt("NumOfPlayers");
  const int round = PlayerPrefs::GetInt("GameModeOrder");
  if (players <= 0) return 30;
  return round <= 0 ? players : std::min(players, GameModeHandler::PlacesFor(players, round - 1));
}

// Blends linearly from `few` at 2 players to `many` at 6, and holds the end values outside that
// range. With 4 players the share is 0.5, so ForCrowd(25, 35) gives 30.
float ForCrowd(float few, float many) {
  constexpr int kFew = 2, kMany = 6;
  const float share = static_cast<float>(std::clamp(ExpectedRoundPlayers(), kFew, kMany) - kFew) / (kMany - kFew);
  return few + (many - few) * share;
}

Object& SolidBox(Object& parent, std::string name, const Vector3& center, const Vector3& size,
                 const Color& color, const Vector3& euler) {
  Object& box = Object::Create(std::move(name), &parent);
  box.SetLocalPosition(center);
  box.SetLocalEulerAngles(euler);
  // The size lives in the object's scale, so anything parented to the box is stretched with it.
  box.SetLocalScale(size);
  Material material;
  material.name = "Course";
  material.color = color;
  box.AddComponent<MeshRenderer>(MeshShape::Box, material);
  box.AddComponent<BoxCollider>();
  return box;
}

// Both points lie on the walking surface, not on the box's centre line. They must differ and not
// be directly above each other, or the direction gives no definite turn.
Object& Ramp(Object& parent, std::string name, const Vector3& fromTop, const Vector3& toTop,
             float width, const Color& color) {
  const Vector3 along = toTop - fromTop;
  const Quaternion turn = LookRotation(along, vec3::up);
  const Vector3 surfaceUp = turn * vec3::up;
  Object& ramp = SolidBox(parent, std::move(name), vec3::zero,
                          Vector3(width, kRampThickness, Magnitude(along)), color);
  ramp.SetLocalRotation(turn);
  // Half the thickness is taken off along the tilted up axis, not world up, so the top face passes
  // through both points at any slope.
  ramp.SetLocalPosition((fromTop + toTop) * 0.5f - surfaceUp * (kRampThickness * 0.5f));
  return ramp;
}

void SpawnGrid(Object& root, GameModeHandler& rules, const Vector3& floorTop, float height) {
  Object& group = Object::Create("SpawnPoints", &root);
  group.SetLocalPosition(floorTop + Vector3(0, height, 0));
  constexpr int kColumns = 6;
  constexpr int kRows = 5;
  constexpr float kSpacing = 1.5f;
  for (int i = 0; i < kColumns * kRows; ++i) {
    const int column = i % kColumns;
    const int row = i / kColumns;
    Object& point = Object::Create("Spawn" + std::to_string(i), &group);
    // Centres the grid on the group: x runs from -3.75 to 3.75 and z from 3 down to -3, so point 0
    // is at (-3.75, 3) and point 29 at (3.75, -3).
    point.SetLocalPosition(Vector3((column - (kColumns - 1) * 0.5f) * kSpacing, 0,
                                   ((kRows - 1) * 0.5f - row) * kSpacing));
    rules.spawnPoints.emplace_back(&point);
  }
}

Object& CheckpointGate(Object& parent, std::string name, const Vector3& center, const Vector3& size) {
  // The checkpoint switches its parent off once passed, so each gate is its own parent.
  Object& gate = Object::Create(std::move(name), &parent);
  gate.SetLocalPosition(center);
  Object& volume = Object::Create("Trigger", &gate);
  auto& collider = volume.AddComponent<BoxCollider>();
  collider.SetSize(size);
  collider.SetTrigger(true);
  volume.AddComponent<Checkpoint>();
  return gate;
}

Object& FinishLine(Object& parent, const Vector3& center, const Vector3& size) {
  Object& line = Object::Create("FinishLine", &parent);
  line.SetLocalPosition(center);
  auto& collider = line.AddComponent<BoxCollider>();
  collider.SetSize(size);
  collider.SetTrigger(true);
  line.AddComponent<RaceEnd>();
  Object& strip = Object::Create("Strip", &line);
  // Puts the strip at the bottom of the trigger: a centre at height 1.5 with size 3 leaves it
  // spanning 0 to 0.02, just above a floor at 0.
  strip.SetLocalPosition(Vector3(0, -size.y * 0.5f + 0.01f, 0));
  strip.SetLocalScale(Vector3(size.x, 0.02f, 0.6f));
  Material white;
  white.name = "FinishStrip";
  white.color = colors::kFinish;
  strip.AddComponent<MeshRenderer>(MeshShape::Box, white);
  return line;
}

GameModeHandler& RoundRules(Object& root, const MapInfo& info) {
  auto& rules = root.AddComponent<GameModeHandler>();
  rules.MapName = info.name;
  rules.MapType = info.type;
  rules.MapDesc = info.desc;
  rules.MapImage = Sprite{info.picture};
  rules.timeToCompleteLevel = info.roundTime;
  rules.isOnlyOneLife = info.oneLife;
  rules.survivalMode = info.survival;
  rules.minYForPlayerDeath = info.deathHeight;
  return rules;
}

namespace {
/// The lowest world height of a collider's shape as posed now: the corners of its local box
/// (a sphere, capsule or cylinder taken as the box around it), turned and scaled with its object.
float LowestPoint(const Collider& collider) {
  const ShapeDesc shape = collider.DescribeShape();
  Vector3 half = shape.size * 0.5f;
  if (shape.kind != ShapeKind::Box) {
    half = Vector3(shape.radius, shape.radius, shape.radius);
    if (shape.kind != ShapeKind::Sphere) {
      // The long half-extent never drops below the radius: radius 0.5 and height 2 give 1 along
      // the axis, while height 0.6 still gives 0.5.
      const float along = std::max(shape.radius, shape.height * 0.5f);
      (shape.direction == 0 ? half.x : shape.direction == 2 ? half.z : half.y) = along;
    }
  }
  const Object& object = collider.object();
  float lowest = std::numeric_limits<float>::infinity();
  for (int corner = 0; corner < 8; ++corner) {
    // Each bit of the corner index picks a side on one axis; corner 5 is +x, -y, +z.
    const Vector3 local = collider.center() + Vector3((corner & 1) ? half.x : -half.x,
                                                      (corner & 2) ? half.y : -half.y,
                                                      (corner & 4) ? half.z : -half.z);
    lowest = std::min(lowest, object.TransformPoint(local).y);
  }
  return lowest;
}
}  // namespace

// The result is relative to the root's own height. Triggers are skipped so that a volume placed
// far below the course does not drag the limit down; with no solid collider the fallback is
// returned unchanged.
float KillHeightOf(const Object& root, float fallback) {
  float lowest = std::numeric_limits<float>::infinity();
  for (const Collider* collider : root.GetComponentsInChildren<Collider>(true)) {
    if (!collider->isTrigger()) lowest = std::min(lowest, LowestPoint(*collider));
  }
  if (lowest == std::numeric_limits<float>::infinity()) return fallback;
  return lowest - root.position().y - kKillDepth;
}

}  // namespace scramble::content
