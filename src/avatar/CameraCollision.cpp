#include "avatar/CameraCollision.h"

#include "platform/app.h"
#include "platform/physics.h"

#include <algorithm>
#include <array>

namespace scramble {

namespace {
/// Bodies a ray passes through before it gives up (moving obstacles, avatars, fruit).
constexpr int kMostPassedThrough = 4;
/// How far past a body a ray that passes through it starts again.
constexpr float kPastBody = 0.05f;
}  // namespace

void CameraCollision::Awake() { rest_ = object().localPosition(); }

float CameraCollision::Clear(Vector3 origin, const Vector3& direction, float length) const {
  float travelled = 0;
  for (int i = 0; i < kMostPassedThrough && travelled < length; ++i) {
    RaycastHit hit;
    if (!Physics::Raycast(origin, direction, hit, length - travelled, QueryTriggers::Ignore)) return length;
    if (!hit.rigidbody) return travelled + hit.distance;  // the map's static geometry
    travelled += hit.distance + kPastBody;
    origin += direction * (hit.distance + kPastBody);
  }
  return std::min(travelled, length);
}

void CameraCollision::LateUpdate() {
  Object* rig = object().parent();
  const float rest = restDistance();
  if (!rig || rest < 1e-3f) return;
  const Vector3 pivot = rig->position();
  Vector3 direction = rig->TransformPoint(rest_) - pivot;
  const float length = glm::length(direction);
  if (length < 1e-3f) return;
  direction /= length;
  // Its line and four around it, as wide as the camera.
  Vector3 side = glm::cross(direction, vec3::up);
  if (glm::length(side) < 1e-3f) side = vec3::right;
  side = glm::normalize(side) * kRadius;
  const Vector3 lift = glm::normalize(glm::cross(side, direction)) * kRadius;
  float clear = length;
  for (const Vector3& offset : std::array<Vector3, 5>{Vector3(0, 0, 0), side, -side, lift, -lift}) {
    clear = std::min(clear, Clear(pivot + offset, direction, length));
  }
  const float wanted = clear >= length ? length : std::clamp(clear - kRadius, std::min(kNearest, length), length);
  if (distance_ < 0 || wanted <= distance_) {
    distance_ = wanted;
  } else {
    distance_ = std::min(wanted, distance_ + kReturnRate * Time::deltaTime());
  }
  object().SetLocalPosition(rest_ * (distance_ / length));
}

}  // namespace scramble
