#include "platform/math.h"

#include <glm/gtc/constants.hpp>

namespace scramble {
namespace {

// Below this a direction or an axis carries no usable orientation.
constexpr float kTinyLength = 1e-5f;

// Past this |dot| two unit quaternions are close enough that nlerp equals slerp to float
// precision, and the slerp formula would divide by a vanishing sine.
constexpr float kSlerpLinearThreshold = 0.9995f;

// Wraps degrees into [0, 360). The last comparison catches values a hair below 0, for which
// the float sum rounds up to exactly 360.
float WrapDegrees(double degrees) {
  double wrapped = std::fmod(degrees, 360.0);
  if (wrapped < 0.0) wrapped += 360.0;
  float result = static_cast<float>(wrapped);
  if (result >= 360.0f || result == 0.0f) result = 0.0f;  // also turns -0 into +0
  return result;
}

Quaternion SlerpUnclamped(Quaternion a, Quaternion b, float t) {
  float cosTheta = glm::dot(a, b);
  if (cosTheta < 0.0f) {
    b = -b;
    cosTheta = -cosTheta;
  }
  if (cosTheta > kSlerpLinearThreshold) {
    return glm::normalize(a * (1.0f - t) + b * t);
  }
  float theta = std::acos(std::min(cosTheta, 1.0f));
  float sinTheta = std::sin(theta);
  float wa = std::sin((1.0f - t) * theta) / sinTheta;
  float wb = std::sin(t * theta) / sinTheta;
  return glm::normalize(a * wa + b * wb);
}

}  // namespace

Quaternion AngleAxis(float degrees, const Vector3& axis) {
  float length = glm::length(axis);
  if (length < kTinyLength) return IdentityRotation();
  return glm::angleAxis(degrees * kDeg2Rad, axis / length);
}

Quaternion Euler(float x, float y, float z) {
  return AngleAxis(y, vec3::up) * AngleAxis(x, vec3::right) * AngleAxis(z, vec3::forward);
}

Vector3 EulerAngles(const Quaternion& q) {
  // Work in double from the rotation matrix R = Ry * Rx * Rz, whose entries are
  //   R(1,2) = -sin x,  R(0,2) = sin y cos x,  R(2,2) = cos y cos x,
  //   R(1,0) = cos x sin z,  R(1,1) = cos x cos z.
  // Double keeps the atan2 arguments exact for the float quaternion given, so the angles
  // reproduce it even a fraction of a degree away from the poles.
  glm::dquat dq(q.w, q.x, q.y, q.z);
  double norm = glm::length(dq);
  if (norm == 0.0) return vec3::zero;
  glm::dmat3 m = glm::mat3_cast(dq / norm);
  auto at = [&m](int row, int col) { return m[col][row]; };  // glm is column-major

  double cosX = std::sqrt(at(1, 0) * at(1, 0) + at(1, 1) * at(1, 1));
  double x = std::atan2(-at(1, 2), cosX);
  double y;
  double z;
  // The float quaternion of an exact quarter pitch still leaves cos x around 1e-7; treating
  // everything below 1e-6 as the pole moves the rotation by at most that much.
  if (cosX > 1e-6) {
    y = std::atan2(at(0, 2), at(2, 2));
    z = std::atan2(at(1, 0), at(1, 1));
  } else {
    // Looking straight up or down: yaw and roll turn about the same axis, so only their
    // sum (x = -90) or difference (x = +90) is defined. Put it all in yaw; with z = 0,
    // R(0,0) = cos y and R(2,0) = -sin y in both cases.
    x = std::copysign(glm::half_pi<double>(), -at(1, 2));
    y = std::atan2(-at(2, 0), at(0, 0));
    z = 0.0;
  }
  constexpr double kToDegrees = 57.29577951308232;
  return {WrapDegrees(x * kToDegrees), WrapDegrees(y * kToDegrees), WrapDegrees(z * kToDegrees)};
}

Quaternion FromToRotation(const Vector3& from, const Vector3& to) {
  float fromLength = glm::length(from);
  float toLength = glm::length(to);
  if (fromLength < kTinyLength || toLength < kTinyLength) return IdentityRotation();
  // Half-way construction: q = (1 + d, f x t) normalised turns f onto t by their angle. In
  // double it stays exact for nearly equal and nearly opposite directions, where a float
  // 1 + d would round to 2 or to 0.
  glm::dvec3 f = glm::normalize(glm::dvec3(from));
  glm::dvec3 t = glm::normalize(glm::dvec3(to));
  double d = glm::dot(f, t);
  glm::dvec3 c = glm::cross(f, t);
  if (d < 0.0 && glm::length(c) < 1e-9) {
    // Opposite directions: any half turn about an axis perpendicular to `from` is shortest.
    // Prefer the one closest to up, so that turning a horizontal direction round is a yaw
    // and never rolls the object over; a vertical `from` turns about right instead.
    Vector3 unit(f);
    Vector3 axis = ProjectOnPlane(vec3::up, unit);
    if (glm::length(axis) < 1e-3f) axis = ProjectOnPlane(vec3::right, unit);
    return glm::angleAxis(glm::pi<float>(), glm::normalize(axis));
  }
  glm::dquat q = glm::normalize(glm::dquat(1.0 + d, c.x, c.y, c.z));
  return Quaternion(static_cast<float>(q.w), static_cast<float>(q.x), static_cast<float>(q.y),
                    static_cast<float>(q.z));
}

Quaternion LookRotation(const Vector3& forward, const Vector3& up) {
  float forwardLength = glm::length(forward);
  if (forwardLength < kTinyLength) return IdentityRotation();
  Vector3 f = forward / forwardLength;
  Vector3 r = glm::cross(up, f);
  float rightLength = glm::length(r);
  if (rightLength < kTinyLength) {
    // `up` is zero or parallel to the view direction and gives no roll: turn +Z onto the
    // view direction the shortest way.
    return FromToRotation(vec3::forward, f);
  }
  r /= rightLength;
  Vector3 u = glm::cross(f, r);
  glm::mat3 basis(r, u, f);  // columns: where +X, +Y and +Z end up
  return glm::normalize(glm::quat_cast(basis));
}

float Angle(const Quaternion& a, const Quaternion& b) {
  // The angle of the relative rotation from atan2 of its vector and scalar parts stays
  // accurate near zero, where 2 * acos(dot) would lose a tenth of a degree to rounding.
  Quaternion rel = glm::conjugate(glm::normalize(a)) * glm::normalize(b);
  float s = glm::length(Vector3(rel.x, rel.y, rel.z));
  return 2.0f * std::atan2(s, std::fabs(rel.w)) * kRad2Deg;
}

float Angle(const Vector3& a, const Vector3& b) {
  if (glm::length(a) < kTinyLength || glm::length(b) < kTinyLength) return 0.0f;
  return std::atan2(glm::length(glm::cross(a, b)), glm::dot(a, b)) * kRad2Deg;
}

Quaternion Lerp(const Quaternion& a, const Quaternion& b, float t) {
  t = Clamp01(t);
  Quaternion target = glm::dot(a, b) < 0.0f ? -b : b;
  return glm::normalize(a * (1.0f - t) + target * t);
}

Quaternion Slerp(const Quaternion& a, const Quaternion& b, float t) {
  return SlerpUnclamped(a, b, Clamp01(t));
}

Quaternion RotateTowards(const Quaternion& from, const Quaternion& to, float maxDegrees) {
  float angle = Angle(from, to);
  if (angle == 0.0f) return maxDegrees >= 0.0f ? to : from;
  if (maxDegrees >= angle) return to;
  // A negative step turns away from `to`, at most until facing its opposite.
  float t = std::max(maxDegrees, angle - 180.0f) / angle;
  return SlerpUnclamped(from, to, t);
}

Vector3 Lerp(const Vector3& a, const Vector3& b, float t) {
  t = Clamp01(t);
  return a + (b - a) * t;
}

Vector3 MoveTowards(const Vector3& current, const Vector3& target, float maxDistance) {
  Vector3 delta = target - current;
  float distance = glm::length(delta);
  if (distance <= maxDistance || distance == 0.0f) return target;
  return current + delta / distance * maxDistance;
}

float Lerp(float a, float b, float t) { return a + (b - a) * Clamp01(t); }

float LerpUnclamped(float a, float b, float t) { return a + (b - a) * t; }

float MoveTowards(float current, float target, float maxDelta) {
  if (std::fabs(target - current) <= maxDelta) return target;
  return current + std::copysign(maxDelta, target - current);
}

float DeltaAngle(float current, float target) {
  float delta = Repeat(target - current, 360.0f);
  if (delta > 180.0f) delta -= 360.0f;
  return delta;
}

float LerpAngle(float a, float b, float t) { return a + DeltaAngle(a, b) * Clamp01(t); }

float InverseLerp(float a, float b, float value) {
  if (a == b) return 0.0f;
  return Clamp01((value - a) / (b - a));
}

float Repeat(float t, float length) {
  if (!(length > 0.0f)) return 0.0f;  // no interval to wrap into (also catches NaN)
  float wrapped = t - std::floor(t / length) * length;
  // Rounding can land exactly on `length` (t a hair below a multiple), or a hair outside.
  if (wrapped >= length || wrapped < 0.0f) return 0.0f;
  return wrapped;
}

float PingPong(float t, float length) {
  if (!(length > 0.0f)) return 0.0f;
  float wrapped = Repeat(t, length * 2.0f);
  return length - std::fabs(wrapped - length);
}

Vector3 Normalized(const Vector3& v) {
  float length = glm::length(v);
  if (length < kTinyLength) return vec3::zero;
  return v / length;
}

Vector3 ProjectOnPlane(const Vector3& v, const Vector3& planeNormal) {
  float sqrLength = glm::dot(planeNormal, planeNormal);
  if (sqrLength < kTinyLength * kTinyLength) return v;
  return v - planeNormal * (glm::dot(v, planeNormal) / sqrLength);
}

Color Lerp(const Color& a, const Color& b, float t) {
  t = Clamp01(t);
  return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t,
          a.a + (b.a - a.a) * t};
}

bool Approximately(float a, float b, float epsilon) { return std::fabs(a - b) <= epsilon; }

bool Approximately(const Vector3& a, const Vector3& b, float epsilon) {
  return Approximately(a.x, b.x, epsilon) && Approximately(a.y, b.y, epsilon) &&
         Approximately(a.z, b.z, epsilon);
}

bool SameRotation(const Quaternion& a, const Quaternion& b, float epsilon) {
  auto close = [epsilon](const Quaternion& p, const Quaternion& q) {
    return Approximately(p.w, q.w, epsilon) && Approximately(p.x, q.x, epsilon) &&
           Approximately(p.y, q.y, epsilon) && Approximately(p.z, q.z, epsilon);
  };
  return close(a, b) || close(a, -b);
}

}  // namespace scramble
