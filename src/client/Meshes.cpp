/*
 * Builds the vertex and index lists of simple solids in plain memory, without touching OpenGL.
 * BuildMesh picks the shape and its level of detail; flat faces go through Quad, round bodies
 * through Revolve with a profile function that describes each ring, and the cylinder and the
 * hexagonal prism share Prism. Each builder fills a MeshData of its own and returns it, so nothing
 * is kept between calls. Triangles run counter-clockwise seen from outside, a rule a new shape
 * must keep if it is to survive back-face culling.
 */
#include "client/Meshes.h"

#include <cmath>
#include <numbers>

namespace scramble::client {

namespace {

constexpr float kPi = std::numbers::pi_v<float>;

// The winding follows from u and v alone: the front is the side that u x v points to, while n is
// stored as given. The two must agree, as for the box's front, where (1, 0, 0) x (0, 1, 0) = (0,
// 0, 1).
void Quad(MeshData& m, Vector3 origin, Vector3 u, Vector3 v, Vector3 n) {
  const unsigned base = static_cast<unsigned>(m.vertices.size());
  const Vector3 corners[4] = {origin, origin + u, origin + u + v, origin + v};
  const float uvs[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
  for (int i = 0; i < 4; ++i) {
    m.vertices.push_back({{corners[i].x, corners[i].y, corners[i].z}, {n.x, n.y, n.z}, {uvs[i][0], uvs[i][1]}});
  }
  // Indices count from this quad's first vertex, so several quads fit in one mesh: the second face
  // of a box has base 4 and adds 4, 5, 6, 4, 6, 7.
  for (unsigned i : {0u, 1u, 2u, 0u, 2u, 3u}) m.indices.push_back(base + i);
}

MeshData Box() {
  MeshData m;
  const float h = 0.5f;
  Quad(m, {-h, -h, h}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1});     // front (+Z)
  Quad(m, {h, -h, -h}, {-1, 0, 0}, {0, 1, 0}, {0, 0, -1});   // back
  Quad(m, {h, -h, h}, {0, 0, -1}, {0, 1, 0}, {1, 0, 0});     // right
  Quad(m, {-h, -h, -h}, {0, 0, 1}, {0, 1, 0}, {-1, 0, 0});   // left
  Quad(m, {-h, h, h}, {1, 0, 0}, {0, 0, -1}, {0, 1, 0});     // top
  Quad(m, {-h, -h, -h}, {1, 0, 0}, {0, 0, 1}, {0, -1, 0});   // bottom
  return m;
}

/// A surface of revolution about Y: `profile(t)` gives (radius, height, normal radial, normal y)
/// for t in [0, 1] from bottom to top.
template <class Profile>
MeshData Revolve(int slices, int stacks, Profile profile) {
  MeshData m;
  for (int j = 0; j <= stacks; ++j) {
    const float t = static_cast<float>(j) / static_cast<float>(stacks);
    const auto [r, y, nr, ny] = profile(t);
    // One column more than there are slices: the last lies on the first but has u = 1 instead of
    // 0, so the texture does not run backwards across the seam.
    for (int i = 0; i <= slices; ++i) {
      const float a = 2 * kPi * static_cast<float>(i) / static_cast<float>(slices);
      const float s = std::sin(a), c = std::cos(a);
      m.vertices.push_back({{r * s, y, r * c}, {nr * s, ny, nr * c},
                            {static_cast<float>(i) / static_cast<float>(slices), t}});
    }
  }
  const unsigned row = static_cast<unsigned>(slices + 1);
  for (int j = 0; j < stacks; ++j) {
    for (int i = 0; i < slices; ++i) {
      const unsigned a = static_cast<unsigned>(j) * row + static_cast<unsigned>(i);
      const unsigned b = a + row;
      // b is the vertex above a, in the next ring. Where a ring has radius 0, as at a sphere's
      // poles, one of the two triangles has no area and draws nothing.
      for (unsigned k : {a, a + 1, b + 1, a, b + 1, b}) m.indices.push_back(k);
    }
  }
  return m;
}

struct Ring {
  float r, y, nr, ny;
};

MeshData Sphere(int slices, int stacks) {
  return Revolve(slices, stacks, [](float t) {
    const float phi = kPi * (t - 0.5f);
    return Ring{0.5f * std::cos(phi), 0.5f * std::sin(phi), std::cos(phi), std::sin(phi)};
  });
}

MeshData Capsule(int slices, int kCap) {
  // Two hemispheres of radius 0.5 joined by a cylinder of height 1.
  return Revolve(slices, 2 * kCap + 1, [kCap](float t) {
    // Rounding gets the row number back from t; truncating could land one row low. With kCap = 2,
    // rows 0 to 2 climb the lower hemisphere from -90 to 0 degrees and rows 3 to 5 the upper one
    // from 0 to 90. The band between rows 2 and 3 is the cylinder.
    const int j = static_cast<int>(std::lround(t * (2 * kCap + 1)));
    if (j <= kCap) {
      const float phi = kPi * 0.5f * (static_cast<float>(j) / kCap - 1);
      return Ring{0.5f * std::cos(phi), -0.5f + 0.5f * std::sin(phi), std::cos(phi), std::sin(phi)};
    }
    const float phi = kPi * 0.5f * static_cast<float>(j - kCap - 1) / kCap;
    return Ring{0.5f * std::cos(phi), 0.5f + 0.5f * std::sin(phi), std::cos(phi), std::sin(phi)};
  });
}

/// A prism of `sides` sides, circumradius `radius`, from y0 to y1, with flat caps.
MeshData Prism(int sides, float radius, float y0, float y1, bool smooth) {
  MeshData m;
  for (int i = 0; i < sides; ++i) {
    const float a0 = 2 * kPi * static_cast<float>(i) / static_cast<float>(sides);
    const float a1 = 2 * kPi * static_cast<float>(i + 1) / static_cast<float>(sides);
    const Vector3 p0(radius * std::sin(a0), y0, radius * std::cos(a0));
    const Vector3 p1(radius * std::sin(a1), y0, radius * std::cos(a1));
    const unsigned base = static_cast<unsigned>(m.vertices.size());
    const float am = 0.5f * (a0 + a1);
    const Vector3 nf(std::sin(am), 0, std::cos(am));
    // Smooth sides take the normal of each corner's own angle, so light runs evenly round a
    // cylinder. Flat ones use the angle halfway, 30 degrees for the first side of a hexagon, at
    // both corners.
    const Vector3 n0 = smooth ? Vector3(std::sin(a0), 0, std::cos(a0)) : nf;
    const Vector3 n1 = smooth ? Vector3(std::sin(a1), 0, std::cos(a1)) : nf;
    const float u0 = static_cast<float>(i) / static_cast<float>(sides);
    const float u1 = static_cast<float>(i + 1) / static_cast<float>(sides);
    m.vertices.push_back({{p0.x, y0, p0.z}, {n0.x, 0, n0.z}, {u0, 0}});
    m.vertices.push_back({{p1.x, y0, p1.z}, {n1.x, 0, n1.z}, {u1, 0}});
    m.vertices.push_back({{p1.x, y1, p1.z}, {n1.x, 0, n1.z}, {u1, 1}});
    m.vertices.push_back({{p0.x, y1, p0.z}, {n0.x, 0, n0.z}, {u0, 1}});
    for (unsigned k : {0u, 1u, 2u, 0u, 2u, 3u}) m.indices.push_back(base + k);
  }
  for (int cap = 0; cap < 2; ++cap) {
    const float y = cap ? y1 : y0;
    const float ny = cap ? 1.0f : -1.0f;
    const unsigned centre = static_cast<unsigned>(m.vertices.size());
    m.vertices.push_back({{0, y, 0}, {0, ny, 0}, {0.5f, 0.5f}});
    for (int i = 0; i <= sides; ++i) {
      const float a = 2 * kPi * static_cast<float>(i) / static_cast<float>(sides);
      m.vertices.push_back({{radius * std::sin(a), y, radius * std::cos(a)}, {0, ny, 0},
                            {0.5f + 0.5f * std::sin(a), 0.5f + 0.5f * std::cos(a)}});
    }
    for (int i = 0; i < sides; ++i) {
      const unsigned a = centre + 1 + static_cast<unsigned>(i);
      // Seen from above, growing angles turn counter-clockwise, so the top cap takes the ring in
      // order and the bottom cap, seen from below, in reverse.
      if (cap) {
        for (unsigned k : {centre, a, a + 1}) m.indices.push_back(k);
      } else {
        for (unsigned k : {centre, a + 1, a}) m.indices.push_back(k);
      }
    }
  }
  return m;
}

MeshData Plane() {
  MeshData m;
  Quad(m, {-5, 0, 5}, {10, 0, 0}, {0, 0, -10}, {0, 1, 0});
  // Texture coordinates repeat once per plane, as the renderer's material expects.
  return m;
}

}  // namespace

// `coarse` changes only spheres and capsules; a sphere drops from 20 x 12 x 2 = 480 triangles to
// 10 x 6 x 2 = 120.
MeshData BuildMesh(MeshShape shape, bool coarse) {
  switch (shape) {
    case MeshShape::Box: return Box();
    case MeshShape::Sphere: return coarse ? Sphere(10, 6) : Sphere(20, 12);
    case MeshShape::Capsule: return coarse ? Capsule(8, 2) : Capsule(18, 5);
    case MeshShape::Cylinder: return Prism(24, 0.5f, -1, 1, true);
    case MeshShape::HexagonalPrism: return Prism(6, 0.5f, -0.5f, 0.5f, false);
    case MeshShape::Plane: return Plane();
  }
  // Reached only by a value outside the cases above, which still gets a drawable mesh.
  return Box();
}

}  // namespace scramble::client
