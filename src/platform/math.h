#pragma once
/// Vector maths used by the game and the engine: Y up, Z forward, X right.
///
/// Euler angles are in degrees and applied Z, then X, then Y (q = qY * qX * qZ); angles read
/// back from a rotation lie in [0, 360). Vector and quaternion lerps clamp t to [0, 1] and the
/// quaternion lerp normalises its result. glm does the arithmetic; these helpers fix the
/// conventions so that game code reads like a mainstream engine's.

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include <algorithm>
#include <cmath>

namespace scramble {

using Vector2 = glm::vec2;
using Vector3 = glm::vec3;
using Vector4 = glm::vec4;
using Quaternion = glm::quat;

/// A colour: four floats from 0 to 1.
struct Color {
  float r = 1, g = 1, b = 1, a = 1;
  friend bool operator==(const Color&, const Color&) = default;
};

namespace vec3 {
inline constexpr Vector3 zero{0, 0, 0};
inline constexpr Vector3 one{1, 1, 1};
inline constexpr Vector3 up{0, 1, 0};
inline constexpr Vector3 down{0, -1, 0};
inline constexpr Vector3 forward{0, 0, 1};
inline constexpr Vector3 back{0, 0, -1};
inline constexpr Vector3 right{1, 0, 0};
inline constexpr Vector3 left{-1, 0, 0};
}  // namespace vec3

/// The identity rotation.
inline Quaternion IdentityRotation() { return Quaternion(1, 0, 0, 0); }

/// Rotation from Euler angles in degrees, applied Z, then X, then Y.
Quaternion Euler(float x, float y, float z);
inline Quaternion Euler(const Vector3& degrees) { return Euler(degrees.x, degrees.y, degrees.z); }

/// Euler angles in degrees of a rotation, each in [0, 360), such that Euler(EulerAngles(q))
/// is the same rotation as q.
Vector3 EulerAngles(const Quaternion& q);

/// Rotation of `degrees` about `axis` (normalised here).
Quaternion AngleAxis(float degrees, const Vector3& axis);

/// The shortest rotation that turns direction `from` into direction `to`. Opposite directions
/// give a half turn about the axis nearest to up (a yaw for horizontal directions); a zero
/// direction gives the identity.
Quaternion FromToRotation(const Vector3& from, const Vector3& to);

/// Rotation whose forward (+Z) points along `forward` and whose up is as close to `up` as
/// possible. A zero forward gives the identity; a forward parallel to `up` gives
/// FromToRotation(vec3::forward, forward).
Quaternion LookRotation(const Vector3& forward, const Vector3& up = vec3::up);

/// Angle in degrees between two rotations.
float Angle(const Quaternion& a, const Quaternion& b);

/// Angle in degrees between two directions.
float Angle(const Vector3& a, const Vector3& b);

/// Normalised lerp of two rotations, t clamped to [0, 1], along the shorter way.
Quaternion Lerp(const Quaternion& a, const Quaternion& b, float t);

/// Spherical lerp of two rotations, t clamped to [0, 1].
Quaternion Slerp(const Quaternion& a, const Quaternion& b, float t);

/// Rotates `from` towards `to` by at most `maxDegrees`; a negative step turns away from `to`,
/// at most until facing its opposite.
Quaternion RotateTowards(const Quaternion& from, const Quaternion& to, float maxDegrees);

/// Vector lerp, t clamped to [0, 1].
Vector3 Lerp(const Vector3& a, const Vector3& b, float t);

/// Moves `current` towards `target` by at most `maxDistance`, never past it.
Vector3 MoveTowards(const Vector3& current, const Vector3& target, float maxDistance);

/// Float lerp, t clamped to [0, 1].
float Lerp(float a, float b, float t);

/// Unclamped float lerp.
float LerpUnclamped(float a, float b, float t);

/// Moves `current` towards `target` by at most `maxDelta`, never past it.
float MoveTowards(float current, float target, float maxDelta);

/// Angle lerp in degrees along the shorter way, t clamped to [0, 1].
float LerpAngle(float a, float b, float t);

/// Shortest signed difference from angle `current` to `target`, degrees in (-180, 180].
float DeltaAngle(float current, float target);

/// Where t lies between a and b, clamped to [0, 1]; 0 when a == b.
float InverseLerp(float a, float b, float value);

/// Ping-pongs t between 0 and length (0 when length <= 0).
float PingPong(float t, float length);

/// Wraps t into [0, length) (0 when length <= 0).
float Repeat(float t, float length);

inline float Clamp(float v, float lo, float hi) { return std::clamp(v, lo, hi); }
inline int Clamp(int v, int lo, int hi) { return std::clamp(v, lo, hi); }
inline float Clamp01(float v) { return std::clamp(v, 0.0f, 1.0f); }

/// Length of a vector; zero vectors (shorter than 1e-5) stay zero when normalised.
inline float Magnitude(const Vector3& v) { return glm::length(v); }
inline float SqrMagnitude(const Vector3& v) { return glm::dot(v, v); }
Vector3 Normalized(const Vector3& v);
inline float Distance(const Vector3& a, const Vector3& b) { return glm::length(a - b); }
inline float Dot(const Vector3& a, const Vector3& b) { return glm::dot(a, b); }
inline Vector3 Cross(const Vector3& a, const Vector3& b) { return glm::cross(a, b); }

/// Projects v onto the plane with the given normal.
Vector3 ProjectOnPlane(const Vector3& v, const Vector3& planeNormal);

/// Colour lerp, t clamped to [0, 1].
Color Lerp(const Color& a, const Color& b, float t);

/// Every component is a finite number (no NaN, no infinity).
inline bool IsFinite(const Vector3& v) {
  return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}
inline bool IsFinite(const Quaternion& q) {
  return std::isfinite(q.x) && std::isfinite(q.y) && std::isfinite(q.z) && std::isfinite(q.w);
}

/// Approximate equality for tests and comparisons, to 1e-5 per component.
bool Approximately(float a, float b, float epsilon = 1e-5f);
bool Approximately(const Vector3& a, const Vector3& b, float epsilon = 1e-5f);

/// True when both quaternions describe the same rotation (q and -q are the same).
bool SameRotation(const Quaternion& a, const Quaternion& b, float epsilon = 1e-5f);

inline constexpr float kDeg2Rad = 0.017453292519943295f;
inline constexpr float kRad2Deg = 57.29577951308232f;

}  // namespace scramble
