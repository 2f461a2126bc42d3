/*
 * Turns collider descriptions into world-unit sizes, builds Bullet shapes from them, and solves
 * ray and point tests in closed form. ScaledShape comes first: the other functions rely on its
 * finite, positive sizes and its direction of 0 to 2. RayShape rules out inside origins with
 * ContainsPoint, then picks a solver by kind. Capsules and cylinders are turned so that their axis
 * is Y, take the nearest hit among side and ends, and have the normal turned back.
 */
#include "runtime/physics/ShapeQueries.h"

#include <BulletCollision/CollisionShapes/btBoxShape.h>
#include <BulletCollision/CollisionShapes/btCapsuleShape.h>
#include <BulletCollision/CollisionShapes/btCylinderShape.h>
#include <BulletCollision/CollisionShapes/btSphereShape.h>

#include <algorithm>
#include <cmath>

namespace scramble::detail {

namespace {

// Drops the sign and raises small or non-finite extents to kMinExtent: -2 gives 2, 0 gives 0.001.
float Sane(float v) { return std::isfinite(v) ? std::max(std::fabs(v), kMinExtent) : kMinExtent; }

// A negative scale mirrors, which does not change the size of these symmetric shapes; a non-finite
// one counts as no scaling.
float AbsOr1(float v) { return std::isfinite(v) ? std::fabs(v) : 1.0f; }

// Directions outside 0 to 2 fall back to Y.
int Axis(int direction) { return direction < 0 || direction > 2 ? 1 : direction; }

// Capsules and cylinders are solved with their axis along Y: swap the axis into Y and back.
Vector3 ToAxisY(const Vector3& v, int axis) {
  if (axis == 0) return Vector3(v.y, v.x, v.z);
  if (axis == 2) return Vector3(v.x, v.z, v.y);
  return v;
}
Vector3 FromAxisY(const Vector3& v, int axis) { return ToAxisY(v, axis); }  // a swap is its own inverse

// Smallest t >= 0 with |o + t d| = r (d unit), if any.
bool RaySphere(const Vector3& o, const Vector3& d, float r, float& t) {
  // Since d has length 1, the equation is t*t + 2bt + c = 0. A positive c means the origin is
  // outside, a positive b that the ray points away. From (0, 0, -5) along +Z with r = 1: b = -5, c
  // = 24, disc = 1, so t = 4.
  float b = Dot(o, d);
  float c = Dot(o, o) - r * r;
  if (c > 0 && b > 0) return false;
  float disc = b * b - c;
  if (disc < 0) return false;
  t = -b - std::sqrt(disc);
  // Only an origin on or inside the sphere gives a negative root here.
  if (t < 0) t = 0;
  return true;
}

bool RayBox(const Vector3& half, const Vector3& o, const Vector3& d, float maxT, float& t, Vector3& n) {
  // Each axis gives the span of t between its two faces, and the box is hit where all three spans
  // overlap. The latest entry is the hit, and its axis gives the normal. With half extents 1, a
  // ray from (-3, 0, 0) along +X has the span 2 to 4, so t = 2 and n = (-1, 0, 0).
  float tEnter = 0, tExit = maxT;
  int enterAxis = -1;
  float enterSign = 0;
  for (int i = 0; i < 3; ++i) {
    // Parallel to this pair of faces: there is no crossing to divide for, so the origin must
    // already lie between them.
    if (std::fabs(d[i]) < 1e-12f) {
      if (o[i] < -half[i] || o[i] > half[i]) return false;
      continue;
    }
    float inv = 1.0f / d[i];
    float t0 = (-half[i] - o[i]) * inv;
    float t1 = (half[i] - o[i]) * inv;
    float sign = -1;  // entering through the -half face
    // A ray running down the axis meets the +half face first; swapping keeps t0 as the entry.
    if (t0 > t1) {
      std::swap(t0, t1);
      sign = 1;
    }
    // On a tie, as at an edge, the earlier axis keeps the normal.
    if (t0 > tEnter) {
      tEnter = t0;
      enterAxis = i;
      enterSign = sign;
    }
    tExit = std::min(tExit, t1);
    if (tEnter > tExit) return false;
  }
  if (enterAxis < 0) return false;  // started inside or on the surface going out
  t = tEnter;
  n = Vector3(0);
  n[enterAxis] = enterSign;
  return true;
}

// Axis along Y. Infinite cylinder |xz| = r for |y| <= halfLen.
bool RayCylinderSide(float r, float halfLen, const Vector3& o, const Vector3& d, float& t, Vector3& n) {
  float a = d.x * d.x + d.z * d.z;
  // A ray along the axis never crosses the side; the ends are left to the caller.
  if (a < 1e-12f) return false;
  float b = o.x * d.x + o.z * d.z;
  float c = o.x * o.x + o.z * o.z - r * r;
  float disc = b * b - a * c;
  if (disc < 0) return false;
  float tt = (-b - std::sqrt(disc)) / a;
  // Only the nearer crossing is an entry. It is negative when the origin is already within the
  // radius, and then the ray can enter only through an end.
  if (tt < 0) return false;
  float y = o.y + tt * d.y;
  if (y < -halfLen || y > halfLen) return false;
  t = tt;
  Vector3 p = o + tt * d;
  n = Normalized(Vector3(p.x, 0, p.z));
  return true;
}

}  // namespace

ShapeDesc ScaledShape(const ShapeDesc& desc, const Vector3& lossyScale) {
  Vector3 s(AbsOr1(lossyScale.x), AbsOr1(lossyScale.y), AbsOr1(lossyScale.z));
  ShapeDesc out = desc;
  out.direction = Axis(desc.direction);
  switch (desc.kind) {
    case ShapeKind::Box:
      out.size = Vector3(Sane(desc.size.x * s.x), Sane(desc.size.y * s.y), Sane(desc.size.z * s.z));
      break;
    case ShapeKind::Sphere:
      out.radius = Sane(desc.radius * std::max({s.x, s.y, s.z}));
      break;
    case ShapeKind::Capsule:
    case ShapeKind::Cylinder: {
      int a = out.direction;
      // The radius follows the larger of the two scales across the axis. For direction Y and scale
      // (1, 2, 3), the radius is multiplied by 3 and the height by 2.
      float radial = std::max(s[(a + 1) % 3], s[(a + 2) % 3]);
      out.radius = Sane(desc.radius * radial);
      out.height = Sane(desc.height * s[a]);
      // A capsule cannot be shorter than its two caps: radius 1 with height 1 becomes height 2, a
      // sphere.
      if (desc.kind == ShapeKind::Capsule) out.height = std::max(out.height, 2 * out.radius);
      break;
    }
  }
  return out;
}

std::unique_ptr<btCollisionShape> MakeShape(const ShapeDesc& s) {
  switch (s.kind) {
    case ShapeKind::Box: {
      btVector3 half(s.size.x / 2, s.size.y / 2, s.size.z / 2);
      auto box = std::make_unique<btBoxShape>(half);
      // Bullet keeps the margin inside the box; thin tiles need a thinner one.
      box->setMargin(std::min(0.04f, 0.2f * std::min({half.x(), half.y(), half.z()})));
      return box;
    }
    case ShapeKind::Sphere:
      return std::make_unique<btSphereShape>(s.radius);
    case ShapeKind::Capsule: {
      // Bullet wants the length between the cap centres, not the full height: height 3 with radius
      // 0.5 gives 2.
      float cylinder = std::max(0.0f, s.height - 2 * s.radius);
      if (s.direction == 0) return std::make_unique<btCapsuleShapeX>(s.radius, cylinder);
      if (s.direction == 2) return std::make_unique<btCapsuleShapeZ>(s.radius, cylinder);
      return std::make_unique<btCapsuleShape>(s.radius, cylinder);
    }
    case ShapeKind::Cylinder: {
      std::unique_ptr<btCylinderShape> cyl;
      // Bullet's cylinders take half extents, so h goes in the slot of the axis.
      float r = s.radius, h = s.height / 2;
      if (s.direction == 0) {
        cyl = std::make_unique<btCylinderShapeX>(btVector3(h, r, r));
      } else if (s.direction == 2) {
        cyl = std::make_unique<btCylinderShapeZ>(btVector3(r, r, h));
      } else {
        cyl = std::make_unique<btCylinderShape>(btVector3(r, h, r));
      }
      cyl->setMargin(std::min(0.04f, 0.2f * std::min(r, h)));
      return cyl;
    }
  }
  return nullptr;
}

bool ContainsPoint(const ShapeDesc& s, const Vector3& p) {
  switch (s.kind) {
    case ShapeKind::Box:
      return std::fabs(p.x) < s.size.x / 2 && std::fabs(p.y) < s.size.y / 2 &&
             std::fabs(p.z) < s.size.z / 2;
    case ShapeKind::Sphere:
      return Dot(p, p) < s.radius * s.radius;
    case ShapeKind::Capsule: {
      Vector3 q = ToAxisY(p, s.direction);
      // A capsule is every point within the radius of the segment between its cap centres, so the
      // nearest point on that segment decides.
      float halfLen = std::max(0.0f, s.height / 2 - s.radius);
      Vector3 nearest(0, std::clamp(q.y, -halfLen, halfLen), 0);
      return SqrMagnitude(q - nearest) < s.radius * s.radius;
    }
    case ShapeKind::Cylinder: {
      Vector3 q = ToAxisY(p, s.direction);
      return std::fabs(q.y) < s.height / 2 && q.x * q.x + q.z * q.z < s.radius * s.radius;
    }
  }
  return false;
}

bool RayShape(const ShapeDesc& s, const Vector3& origin, const Vector3& dir, float maxDistance,
              float& distance, Vector3& normal) {
  // Needed before the solvers: RaySphere would report an inside origin as a hit at 0, and the
  // cylinder's ends would report the way out.
  if (ContainsPoint(s, origin)) return false;
  float t = 0;
  Vector3 n(0, 1, 0);
  bool hit = false;
  switch (s.kind) {
    case ShapeKind::Box:
      hit = RayBox(s.size * 0.5f, origin, dir, maxDistance, t, n);
      break;
    case ShapeKind::Sphere:
      if (RaySphere(origin, dir, s.radius, t)) {
        hit = true;
        n = Normalized(origin + t * dir);
      }
      break;
    case ShapeKind::Capsule: {
      Vector3 o = ToAxisY(origin, s.direction), d = ToAxisY(dir, s.direction);
      float halfLen = std::max(0.0f, s.height / 2 - s.radius);
      float best = kInfinity;
      Vector3 bestN(0, 1, 0);
      float tt;
      Vector3 nn;
      if (RayCylinderSide(s.radius, halfLen, o, d, tt, nn) && tt < best) {
        best = tt;
        bestN = nn;
      }
      // Whole spheres are tested, including the halves buried in the capsule. From outside, the
      // ray meets the outer surface before a buried part, so the smallest t is still right.
      for (float cap : {-halfLen, halfLen}) {
        Vector3 c(0, cap, 0);
        if (RaySphere(o - c, d, s.radius, tt) && tt < best) {
          best = tt;
          bestN = Normalized(o + tt * d - c);
        }
      }
      if (best < kInfinity) {
        hit = true;
        t = best;
        n = FromAxisY(bestN, s.direction);
      }
      break;
    }
    case ShapeKind::Cylinder: {
      Vector3 o = ToAxisY(origin, s.direction), d = ToAxisY(dir, s.direction);
      float half = s.height / 2;
      float best = kInfinity;
      Vector3 bestN(0, 1, 0);
      float tt;
      Vector3 nn;
      if (RayCylinderSide(s.radius, half, o, d, tt, nn) && tt < best) {
        best = tt;
        bestN = nn;
      }
      // A level ray never crosses the end planes. Otherwise each is met at (cap - o.y) / d.y: from
      // y = 5 straight down, the end at 1 gives t = 4, and it counts only within the radius.
      if (std::fabs(d.y) > 1e-12f) {
        for (float cap : {-half, half}) {
          tt = (cap - o.y) / d.y;
          if (tt < 0 || tt >= best) continue;
          Vector3 p = o + tt * d;
          if (p.x * p.x + p.z * p.z <= s.radius * s.radius) {
            best = tt;
            bestN = Vector3(0, cap > 0 ? 1.0f : -1.0f, 0);
          }
        }
      }
      if (best < kInfinity) {
        hit = true;
        t = best;
        n = FromAxisY(bestN, s.direction);
      }
      break;
    }
  }
  // Only the box solver was given maxDistance, so the other kinds are limited here. On a miss the
  // output arguments stay untouched.
  if (!hit || t > maxDistance) return false;
  distance = t;
  normal = n;
  return true;
}

float SmallestHalfExtent(const ShapeDesc& s) {
  switch (s.kind) {
    case ShapeKind::Box:
      return std::min({s.size.x, s.size.y, s.size.z}) / 2;
    case ShapeKind::Sphere:
    case ShapeKind::Capsule:
      // Holds for capsules because ScaledShape keeps their height at no less than twice the
      // radius.
      return s.radius;
    case ShapeKind::Cylinder:
      return std::min(s.radius, s.height / 2);
  }
  return kMinExtent;
}

}  // namespace scramble::detail
