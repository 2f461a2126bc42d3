#include "platform/movement/GroundSensor.h"

#include "platform/physics.h"
#include "runtime/physics/PhysicsWorld.h"

#include <algorithm>
#include <cmath>

namespace scramble {

namespace {
float Finite(float v, float fallback) { return std::isfinite(v) ? v : fallback; }
// Probes start a hair early and reach a hair further so that ground exactly at the feet is found.
constexpr float kReachSlack = 0.01f;
}  // namespace

void GroundSensor::Awake() {
  capsule_ = GetComponent<CapsuleCollider>();
  body_ = GetComponent<Rigidbody>();
  RecalculateColliderDimensions();
}

float GroundSensor::stepHeight() const {
  float height = std::max(Finite(colliderHeight, 2.0f), 1e-3f);
  float thickness = std::max(Finite(colliderThickness, 1.0f), 1e-3f);
  float maxRatio = std::max(0.0f, 1.0f - thickness / height);
  return height * std::clamp(Finite(stepHeightRatio, 0.0f), 0.0f, maxRatio);
}

void GroundSensor::RecalculateColliderDimensions() {
  // A radius set on the capsule by script (remote copies use a thinner one) survives changes of
  // the other fields.
  bool thicknessChanged = colliderThickness != appliedThickness_;
  appliedHeight_ = colliderHeight;
  appliedThickness_ = colliderThickness;
  appliedRatio_ = stepHeightRatio;
  appliedOffset_ = colliderOffset;
  if (!capsule_) capsule_ = GetComponent<CapsuleCollider>();
  if (!capsule_) return;
  float height = std::max(Finite(colliderHeight, 2.0f), 1e-3f);
  float thickness = std::max(Finite(colliderThickness, 1.0f), 1e-3f);
  float step = stepHeight();
  if (thicknessChanged) capsule_->SetRadius(thickness / 2);
  capsule_->SetHeight(std::max(height - step, thickness));
  capsule_->SetCenter(colliderOffset + Vector3(0, step / 2, 0));
  capsule_->SetDirection(1);
}

bool GroundSensor::Probe(const Vector3& origin, const Vector3& down, float length) {
  auto* physics = world().FindService<PhysicsWorld>();
  if (!physics) return false;
  PhysicsWorld::RayFilter filter;
  filter.triggers = QueryTriggers::Ignore;
  filter.ignoreBody = body_.get();
  RaycastHit hit;
  if (!physics->Raycast(origin, down, length, hit, filter)) return false;
  float height = -Dot(hit.point, down);
  if (hasGround_ && height <= bestHeight_) return true;
  hasGround_ = true;
  bestHeight_ = height;
  groundPoint_ = hit.point;
  groundNormal_ = hit.normal;
  groundCollider_ = hit.collider;
  return true;
}

void GroundSensor::Check(float extend) {
  if (!body_) body_ = GetComponent<Rigidbody>();
  if (!capsule_ && GetComponent<CapsuleCollider>()) appliedThickness_ = -1;  // arrived late: shape it
  if (!capsule_ || colliderHeight != appliedHeight_ || colliderThickness != appliedThickness_ ||
      stepHeightRatio != appliedRatio_ || colliderOffset != appliedOffset_) {
    RecalculateColliderDimensions();
  }
  hasGround_ = false;
  groundCollider_ = nullptr;
  const Object& o = object();
  Vector3 up = o.up();
  Vector3 down = -up;
  Vector3 feet = o.position();
  Vector3 middle = o.TransformPoint(colliderOffset);
  float toFeet = std::max(Dot(middle - feet, up), 0.0f);
  float length = toFeet + std::max(Finite(extend, 0.0f), 0.0f) + kReachSlack;

  if (!Probe(middle, down, length)) {
    // Off the centre (a ledge's rim, a gap between plates): look under the rest of the
    // footprint and stand on the highest thing found.
    float r = std::max(Finite(colliderThickness, 1.0f), 0.0f) * 0.25f;
    Vector3 forward = Normalized(ProjectOnPlane(o.forward(), up));
    Vector3 right = Cross(up, forward);
    for (const Vector3& offset : {forward * r, -forward * r, right * r, -right * r}) {
      Probe(middle + offset, down, length);
    }
  }
  if (hasGround_) groundDistance_ = Dot(feet - groundPoint_, up);
}

}  // namespace scramble
